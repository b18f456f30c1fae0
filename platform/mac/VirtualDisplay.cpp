#include "platform/mac/VirtualDisplay.h"

#include <unistd.h>

#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/LinuxProcessTable.h"
#include "platform/types/PlatformException.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform {
namespace {

// Counts one call of `operation`; true when a rule refuses it. A rule whose
// value is "exception" raises the private class's exception instead.
bool refusedByFault(const sim::SimulatedMac& mac, const std::string& operation) {
    const auto fault = mac.consumeFault(operation);
    if (!fault || fault->effect == sim::FaultEffect::mutate) return false;
    if (fault->value == "exception") throw PlatformException(operation + " raised an exception");
    return true;
}

std::optional<uint32_t> descriptorNumber(const VirtualDisplayDescriptor& descriptor, const char* key) {
    const uint64_t* value = descriptor.value<uint64_t>(key);
    if (!value) return 0;
    if (*value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

// The display the descriptor asks for, owned by this process; nothing when a
// number does not fit.
std::optional<sim::Display> describedDisplay(const VirtualDisplayDescriptor& descriptor) {
    sim::Display display;
    if (const std::string* name = descriptor.value<std::string>("name")) display.name = *name;
    const auto vendor = descriptorNumber(descriptor, "vendorID");
    const auto product = descriptorNumber(descriptor, "productID");
    const auto serial = descriptorNumber(descriptor, "serialNum");
    const auto maxWide = descriptorNumber(descriptor, "maxPixelsWide");
    const auto maxHigh = descriptorNumber(descriptor, "maxPixelsHigh");
    if (!vendor || !product || !serial || !maxWide || !maxHigh) return std::nullopt;
    display.vendorID = *vendor;
    display.productID = *product;
    display.serial = *serial;
    sim::VirtualDisplayInfo info;
    info.ownerPid = static_cast<int32_t>(getpid());
    const auto self = LinuxProcessTable().info(info.ownerPid);
    if (!self) return std::nullopt;
    info.ownerBirth = self->birth;
    info.maxPixelsWide = *maxWide;
    info.maxPixelsHigh = *maxHigh;
    display.virtualDisplay = info;
    return display;
}

}  // namespace

std::shared_ptr<VirtualDisplay> VirtualDisplay::create(const VirtualDisplayDescriptor& descriptor) {
    const auto mac = sim::SimulatedMac::open();
    std::optional<sim::Display> display;
    try {
        if (refusedByFault(mac, "createVirtualDisplay")) return nullptr;
        if (!descriptor.dispatchQueue()) return nullptr;
        display = describedDisplay(descriptor);
        if (!display) return nullptr;
        const uint32_t id = mac.transact([&](sim::SimState& state) { return state.addDisplay(*display); });
        return std::shared_ptr<VirtualDisplay>(new VirtualDisplay(mac.directory(), id));
    } catch (const PlatformException&) {
        throw;
    } catch (const std::exception&) {
        return nullptr;
    }
}

VirtualDisplay::~VirtualDisplay() {
    try {
        const sim::SimulatedMac mac(machine_);
        if (refusedByFault(mac, "releaseVirtualDisplay")) return;
        mac.transact([&](sim::SimState& state) {
            const sim::Display* display = state.display(id_);
            if (display && display->virtualDisplay && state.displays.size() > 1) state.removeDisplay(id_);
        });
    } catch (...) {
        // Removal is the window server's business; a destructor reports nothing.
    }
}

bool VirtualDisplay::applySettings(const VirtualDisplaySettings& settings) {
    try {
        const sim::SimulatedMac mac(machine_);
        if (refusedByFault(mac, "applyVirtualDisplaySettings")) return false;
        const uint64_t* hiDPI = settings.value<uint64_t>("hiDPI");
        const auto* modes = settings.value<std::vector<VirtualDisplayMode>>("modes");
        if (!modes || modes->empty()) return false;
        std::vector<std::pair<int64_t, int64_t>> sizes;
        for (const auto& mode : *modes) {
            if (mode.width > 1'000'000 || mode.height > 1'000'000) return false;
            sizes.emplace_back(static_cast<int64_t>(mode.width), static_cast<int64_t>(mode.height));
        }
        const bool scaled = hiDPI && *hiDPI != 0;
        mac.transact([&](sim::SimState& state) { state.setVirtualDisplayModes(id_, scaled, sizes, modes->front().refreshRate); });
        return true;
    } catch (const PlatformException&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vantoro::platform
