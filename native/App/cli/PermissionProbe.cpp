#include "native/App/cli/PermissionProbe.h"

#include <cstdio>

#include "platform/mac/Accessibility.h"
#include "platform/screencapture/ScreenCaptureAccess.h"

namespace vantoro::cli {

int runPermissionProbe() {
    const bool screenRecording = platform::ScreenCaptureAccess::preflight();
    const bool accessibility = platform::Accessibility::isProcessTrusted();
    std::printf("{\"screenRecording\":%s,\"accessibility\":%s}\n", screenRecording ? "true" : "false",
                accessibility ? "true" : "false");
    return 0;
}

}  // namespace vantoro::cli
