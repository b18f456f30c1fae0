#include "native/App/input/AcceptanceArguments.h"

namespace vantoro::input {

std::optional<AcceptanceArguments> AcceptanceArguments::parse(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3 && arguments.size() != 4) return std::nullopt;
    if (arguments[1] != kOption || !arguments[2].starts_with('/')) return std::nullopt;
    if (arguments.size() == 4 && arguments[3] != kIncludePaste) return std::nullopt;
    return AcceptanceArguments{arguments[2], arguments.size() == 4 ? PasteStage::included : PasteStage::skipped};
}

}  // namespace vantoro::input
