#include "native/App/activelayout/CanvasIntentProbe.h"

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/activelayout/NativeCanvasProbeFailure.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::CanvasIntentProbe {
namespace {

enum class Reading { unreadable, intentWindow, otherWindow };

Reading read(const CaptureCanvasIntent& intent, uint32_t display) {
    ActiveCanvasLayout layout;
    try {
        layout = ActiveCanvasLayoutProbe::sample(display, 0, 0, std::nullopt);
    } catch (const std::exception&) {
        return Reading::unreadable;
    }
    const bool same = layout.pid == intent.pid && layout.birth == intent.birth && layout.window == intent.window &&
                      layout.space == intent.space;
    return same ? Reading::intentWindow : Reading::otherWindow;
}

}  // namespace

QCoro::Task<std::optional<platform::Size>> minimumSize(CaptureCanvasIntent intent, uint32_t display,
                                                       std::function<bool()> valid) {
    int64_t matches = 0;
    for (int64_t sample = 0; sample < kMostSamples; ++sample) {
        if (!valid()) throw platform::CancellationError();
        switch (read(intent, display)) {
            case Reading::unreadable: matches = 0; break;
            case Reading::otherWindow:
                // The owner moved on: the start goes on without holding the old window's size.
                co_return std::nullopt;
            case Reading::intentWindow:
                if (++matches == kMatchesNeeded) {
                    if (intent.mode != CaptureCanvasIntent::Mode::compatible) co_return std::nullopt;
                    co_return platform::Size{static_cast<double>(intent.minimumWidth), static_cast<double>(intent.minimumHeight)};
                }
                break;
        }
        auto pause = platform::Clock::current().pause(kSamplePeriod);
        co_await std::move(pause);
    }
    throw NativeCanvasProbeFailure(NativeCanvasProbeFailure::Case::unavailable);
}

}  // namespace vantoro::CanvasIntentProbe
