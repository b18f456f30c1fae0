#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/types/DisplayChange.h"
#include "platform/types/DisplayError.h"
#include "platform/mac/DisplayConfigureOption.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro::platform {

// One display configuration transaction: begin, configure any number of
// displays, then complete (everything takes effect at once) or cancel
// (nothing does). Completion can be refused as a whole: a display that went
// offline, a mode the display does not list, a mirror of a mirror.
//
// Each step is one call of a simulated operation, so a "fail" rule makes it
// report its code (the rule's integer value, else `failure`):
// "beginDisplayConfiguration", "configureDisplayMirror",
// "configureDisplayOrigin", "configureDisplayMode",
// "completeDisplayConfiguration". A "return" rule on the completion reports
// its code without changing anything; a "mutate" rule there lands just before
// the configuration is applied. Nothing here throws.
//
// A configuration completed for this application's lifetime is undone by the
// machine once this process has ended; one for the session or permanent stays
// until something changes it again.
class DisplayConfiguration {
public:
    DisplayConfiguration() = default;
    DisplayConfiguration(const DisplayConfiguration&) = delete;
    DisplayConfiguration& operator=(const DisplayConfiguration&) = delete;

    DisplayError begin();
    // `master` 0: the display stops mirroring.
    DisplayError configureMirror(uint32_t display, uint32_t master);
    DisplayError configureOrigin(uint32_t display, int32_t x, int32_t y);
    DisplayError configureMode(uint32_t display, const DisplayMode& mode);
    DisplayError complete(DisplayConfigureOption option);
    DisplayError cancel();

private:
    DisplayError configure(std::string_view operation, DisplayChange change);

    bool open_ = false;
    std::vector<DisplayChange> changes_;
};

}  // namespace vantoro::platform
