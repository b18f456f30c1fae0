#include "native/App/cli/VirtualDisplayProbeMode.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/ModeHost.h"
#include "native/bridge/VTVirtualDisplay.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/screencapture/ShareableContent.h"
#include "platform/tasks/Clock.h"

namespace vantoro::cli {
namespace {

using namespace std::chrono_literals;

// The display as the capture framework lists it; nothing when it is not
// listed or the framework could not be asked.
std::optional<platform::CaptureDisplay> listedDisplay(uint32_t display) {
    try {
        for (const auto& listed : platform::ShareableContent::current().displays) {
            if (listed.displayID == display) return listed;
        }
    } catch (...) {
        // A refused request (CaptureStreamError) lists nothing.
    }
    return std::nullopt;
}

QCoro::Task<int> reportListing(std::shared_ptr<VTVirtualDisplay> display, bool created) {
    auto settling = platform::Clock::current().pause(1s);
    co_await std::move(settling);
    const auto listed = listedDisplay(display->displayID());
    const nlohmann::ordered_json line{{"created", created},
                                      {"displayId", display->displayID()},
                                      {"captureWidth", listed ? listed->width : 0},
                                      {"captureHeight", listed ? listed->height : 0}};
    std::printf("%s\n", platform::JsonWriter::write(line).c_str());
    std::fflush(stdout);
    display->close();
    auto closing = platform::Clock::current().pause(500ms);
    co_await std::move(closing);
    co_return created&& listed ? done : failed;
}

}  // namespace

int runVirtualDisplayProbe(ModeContext& context) {
    return ModeHost::prohibitedApplication(context.argc, context.argv, []() -> QCoro::Task<int> {
        auto display = std::make_shared<VTVirtualDisplay>();
        const bool created = display->createWithWidth(1280, 720, 1);
        auto reporting = reportListing(display, created);
        co_return co_await std::move(reporting);
    });
}

}  // namespace vantoro::cli
