#include "native/App/diagnostics/DiagnosticAttachmentParser.h"

#include <cmath>

namespace vantoro::DiagnosticAttachmentParser {

std::optional<double> number(const nlohmann::json* value) {
    // nlohmann keeps Booleans apart from numbers, which is the refusal wanted.
    if (!value || !value->is_number()) return std::nullopt;
    const double read = value->get<double>();
    return std::isfinite(read) ? std::optional(read) : std::nullopt;
}

std::optional<DiagnosticRect> rectangle(const nlohmann::json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    double parts[4] = {};
    const char* keys[] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const auto found = value->find(keys[i]);
        const auto read = number(found == value->end() ? nullptr : &*found);
        if (!read) return std::nullopt;
        parts[i] = *read;
    }
    const DiagnosticRect rect{parts[0], parts[1], parts[2], parts[3]};
    return rect.bounded() ? std::optional(rect) : std::nullopt;
}

}  // namespace vantoro::DiagnosticAttachmentParser
