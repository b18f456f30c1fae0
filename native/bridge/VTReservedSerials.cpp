#include "native/bridge/VTReservedSerials.h"

#include <mutex>
#include <set>

#include "native/bridge/VTVirtualDisplay.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {
namespace {

// Created once for the process; only touched while its lock is held.
struct Register {
    std::mutex lock;
    std::set<uint32_t> serials;
};

Register& shared() {
    static Register reserved;
    return reserved;
}

std::set<uint32_t> onlineSerialsOfOurVendor() {
    std::set<uint32_t> serials;
    const auto online = platform::DisplayServices::onlineDisplayList(64);
    if (online.error != platform::DisplayError::success) return serials;
    for (uint32_t display : online.ids) {
        if (platform::DisplayServices::vendorNumber(display) == VTVirtualDisplay::kVendorID) {
            serials.insert(platform::DisplayServices::serialNumber(display));
        }
    }
    return serials;
}

}  // namespace

std::optional<uint32_t> VTReservedSerials::reserve() {
    Register& reserved = shared();
    std::lock_guard guard(reserved.lock);
    const auto online = onlineSerialsOfOurVendor();
    for (uint32_t i = 0; i < kCandidates; ++i) {
        const uint32_t candidate = kBase + i;
        if (online.count(candidate) || reserved.serials.count(candidate)) continue;
        reserved.serials.insert(candidate);
        return candidate;
    }
    return std::nullopt;
}

void VTReservedSerials::release(uint32_t serial) {
    Register& reserved = shared();
    std::lock_guard guard(reserved.lock);
    reserved.serials.erase(serial);
}

}  // namespace vantoro
