#include "platform/mac/SystemVersion.h"

#include <algorithm>

#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::SystemVersion {

std::optional<std::string> osBuild() {
    const auto call = sim::SimulatedOperation::call("osBuild");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        if (!value->is_string()) return std::nullopt;
        return value->get<std::string>();
    }
    return call->state->osBuild;
}

namespace {

// The release that goes with the simulated Mac's default build.
constexpr const char* kSimulatedVersion = "15.5";

// "14", "14.2" or "14.2.1"; every part plain decimal digits.
std::optional<ProductVersion> parsedVersion(const std::string& text) {
    int64_t parts[3] = {0, 0, 0};
    size_t count = 0;
    size_t start = 0;
    while (count < 3) {
        const size_t end = std::min(text.find('.', start), text.size());
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        parts[count++] = std::stoll(part);
        if (end == text.size()) return ProductVersion{parts[0], parts[1], parts[2]};
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProductVersion> productVersion() {
    const auto call = sim::SimulatedOperation::call("osVersion");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        return value->is_string() ? parsedVersion(value->get<std::string>()) : std::nullopt;
    }
    return parsedVersion(kSimulatedVersion);
}

bool atLeast(const ProductVersion& least) {
    const auto version = productVersion();
    return version && *version >= least;
}

}  // namespace vantoro::platform::SystemVersion
