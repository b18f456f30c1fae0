#include "platform/mac/PrivateClass.h"

#include <array>
#include <algorithm>
#include <exception>

#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform {
namespace {
constexpr std::array<const char*, 4> kClasses{"CGVirtualDisplayDescriptor", "CGVirtualDisplay",
                                              "CGVirtualDisplaySettings", "CGVirtualDisplayMode"};
}  // namespace

std::optional<PrivateClass> PrivateClass::lookUp(const std::string& name) {
    if (std::find(kClasses.begin(), kClasses.end(), name) == kClasses.end()) return std::nullopt;
    try {
        const auto fault = sim::SimulatedMac::open().consumeFault("lookUpClass:" + name);
        if (fault && fault->effect == sim::FaultEffect::fail) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return PrivateClass(name);
}

}  // namespace vantoro::platform
