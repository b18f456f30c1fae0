#include "native/SpacesRuntime/model/RectText.h"

#include <charconv>

namespace vantoro {
namespace {

std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

std::string rectText(const Rect& rect) {
    return "(" + shortest(rect.x) + ", " + shortest(rect.y) + ", " + shortest(rect.width) + ", " + shortest(rect.height) + ")";
}

}  // namespace vantoro
