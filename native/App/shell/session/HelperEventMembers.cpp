#include "native/App/shell/session/HelperEventMembers.h"

#include <limits>

#include "native/App/transport/TransportEvents.h"

namespace vantoro::shell {
namespace {

const nlohmann::json* eventMember(const nlohmann::json& event, const char* key) {
    if (!event.is_object()) return nullptr;
    const auto found = event.find(key);
    return found == event.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> HelperEventMembers::string(const nlohmann::json& event, const char* key) {
    const auto* value = eventMember(event, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<int64_t> HelperEventMembers::integer(const nlohmann::json& event, const char* key) {
    const auto* value = eventMember(event, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(unsignedValue);
    }
    if (value->is_number_integer()) return value->get<int64_t>();
    return std::nullopt;
}

std::optional<int64_t> HelperEventMembers::number(const nlohmann::json& event, const char* key) {
    if (!eventMember(event, key)) return std::nullopt;
    return TransportEvents::integerMember(event, key);
}

std::optional<double> HelperEventMembers::real(const nlohmann::json& event, const char* key) {
    const auto* value = eventMember(event, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<bool> HelperEventMembers::boolean(const nlohmann::json& event, const char* key) {
    const auto* value = eventMember(event, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

const nlohmann::json* HelperEventMembers::object(const nlohmann::json& event, const char* key) {
    const auto* value = eventMember(event, key);
    return value && value->is_object() ? value : nullptr;
}

}  // namespace vantoro::shell
