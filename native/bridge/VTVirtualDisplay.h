#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mac/VirtualDisplay.h"

namespace vantoro {

// The system's private virtual display, "Vantoro Private Display", created,
// sized and removed through the private virtual-display classes. Without a
// display `screen` is empty and `displayID` 0; the display exists exactly as
// long as `screen` is held. Never throws: every refusal is false.
class VTVirtualDisplay {
public:
    static constexpr const char* kName = "Vantoro Private Display";
    static constexpr uint32_t kVendorID = 0x5654;
    static constexpr uint32_t kProductID = 1;
    static constexpr uint32_t kMaxPixels = 3840;
    // Offers 120 Hz before 60 Hz unless set to false.
    static constexpr const char* kRefreshDefaultsKey = "vantoro.virtualDisplay120.v1";

    // Creates the display at `width` x `height` pixels and `scale` (1 or 2);
    // true when it was created, sized, and has a display id.
    bool createWithWidth(uint64_t width, uint64_t height, uint64_t scale);
    // Applies one mode of (width / scale) x (height / scale) points at the
    // first refresh rate the system accepts; true when one was applied.
    bool resizeWithWidth(uint64_t width, uint64_t height, uint64_t scale);
    // Removes the display.
    void close();

    uint32_t plannedSerial() const { return plannedSerial_; }
    // 0 lets creation pick a random serial.
    void setPlannedSerial(uint32_t serial) { plannedSerial_ = serial; }
    uint32_t displayID() const { return displayID_; }
    const std::shared_ptr<platform::VirtualDisplay>& screen() const { return screen_; }
    bool preserveOnFailure() const { return preserveOnFailure_; }
    // When set, a failed creation keeps the display the system made.
    void setPreserveOnFailure(bool preserve) { preserveOnFailure_ = preserve; }

    // Pixel sizes both create and resize accept: width at least 640, height
    // at least 360, the larger side at most 3840, the smaller at most 2160.
    static bool sizeIsAllowed(uint64_t width, uint64_t height);
    // The refresh rates offered, in order, as the user defaults say.
    static std::vector<double> offeredRefreshRates();

private:
    bool describeAndCreate();

    uint32_t plannedSerial_ = 0;
    uint32_t displayID_ = 0;
    std::shared_ptr<platform::VirtualDisplay> screen_;
    bool preserveOnFailure_ = false;
};

}  // namespace vantoro
