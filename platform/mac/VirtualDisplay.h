#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/types/VirtualDisplayDescriptor.h"
#include "platform/types/VirtualDisplaySettings.h"

namespace vantoro::platform {

// A private virtual display. It is online from its creation for exactly as
// long as this object lives (and its creating process runs): destroying the
// object removes the display from the system, and displays that mirrored it
// show their own picture again.
//
// Simulated operations: "createVirtualDisplay" and
// "applyVirtualDisplaySettings" ("fail": refused; with the value "exception"
// the private class raises PlatformException instead), and
// "releaseVirtualDisplay" ("fail": the display stays online after the object
// is gone, as a window server slow to remove it).
class VirtualDisplay {
public:
    // Creates the display the descriptor describes, with a new id and UUID,
    // to the right of the other displays. Nothing when the window server
    // refuses or the descriptor has no dispatch queue; may raise
    // PlatformException.
    static std::shared_ptr<VirtualDisplay> create(const VirtualDisplayDescriptor& descriptor);

    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    uint32_t displayID() const { return id_; }

    // Replaces the display's modes with the settings' ones; false when the
    // window server refuses them (no modes, more pixels than the descriptor
    // allows). May raise PlatformException.
    bool applySettings(const VirtualDisplaySettings& settings);

private:
    VirtualDisplay(std::filesystem::path machine, uint32_t id) : machine_(std::move(machine)), id_(id) {}

    // The state directory of the simulated Mac the display was created on:
    // its settings and its release go to that machine.
    std::filesystem::path machine_;
    uint32_t id_;
};

}  // namespace vantoro::platform
