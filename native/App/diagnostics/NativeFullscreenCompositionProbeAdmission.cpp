// Who the composition probe may look at: the command line's request and the
// live process behind the pinned pid.
#include <algorithm>

#include "native/App/diagnostics/NativeFullscreenCompositionProbe.h"
#include "platform/mac/RunningApplication.h"
#include "platform/screencapture/ScreenCaptureAccess.h"
#include "platform/types/CocoaError.h"

namespace vantoro::NativeFullscreenCompositionProbe {
namespace {

[[noreturn]] void refuse() { throw platform::CocoaError(platform::CocoaError::validationMissingMandatoryProperty); }

size_t occurrences(const std::vector<std::string>& arguments, const char* option) {
    return static_cast<size_t>(std::count(arguments.begin(), arguments.end(), option));
}

}  // namespace

void admitted(const std::vector<std::string>& arguments, int32_t boundPID, uint32_t boundWindow, uint64_t boundBirth) {
    if (occurrences(arguments, "--probe-capcut-composition") != 1) refuse();
    for (const char* required : {"--probe-capture", "--native-spaces", "--retina-phone", "--probe-owned-fullscreen-only",
                                 "--matched-frames-dir", "--capture-file"}) {
        if (occurrences(arguments, required) == 0) refuse();
    }
    if (occurrences(arguments, "--physical") > 0 || occurrences(arguments, "--probe-native-display-route") > 0) refuse();
    const auto& pins = pinnedSource();
    if (boundPID != pins.pid || boundWindow != pins.window || boundBirth != pins.birth) refuse();
}

void admitSource(const Validate& validate) {
    if (!platform::ScreenCaptureAccess::preflight()) refuse();
    const auto application = platform::RunningApplication::withPid(pinnedSource().pid);
    if (!application || application->bundleIdentifier != kSourceBundle || application->executablePath != kSourceExecutable) {
        refuse();
    }
    validate();
}

}  // namespace vantoro::NativeFullscreenCompositionProbe
