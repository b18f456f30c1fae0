#include "native/App/canvas/DisplayRequest.h"

#include <limits>

namespace vantoro {
namespace {

const DisplayRequest::Dictionary* member(const DisplayRequest::Dictionary& request, const char* key) {
    if (!request.is_object()) return nullptr;
    const auto found = request.find(key);
    return found == request.end() ? nullptr : &*found;
}

}  // namespace

std::optional<bool> DisplayRequest::boolean(const Dictionary& request, const char* key) {
    const auto* value = member(request, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<int64_t> DisplayRequest::integer(const Dictionary& request, const char* key) {
    const auto* value = member(request, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        if (number > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return int64_t(number);
    }
    if (!value->is_number_integer()) return std::nullopt;
    return value->get<int64_t>();
}

std::optional<std::string> DisplayRequest::string(const Dictionary& request, const char* key) {
    const auto* value = member(request, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace vantoro
