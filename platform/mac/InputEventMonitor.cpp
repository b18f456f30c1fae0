#include "platform/mac/InputEventMonitor.h"

#include <cstdint>
#include <optional>

#include "platform/tasks/Clock.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {
namespace {

std::optional<uint64_t> eventCount() {
    const auto call = sim::SimulatedOperation::call("localInputEvents");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        if (!value->is_number_unsigned()) return std::nullopt;
        return value->get<uint64_t>();
    }
    return call->state->localInputEvents;
}

}  // namespace

// The count at the first look that answers is where reporting starts.
InputEventMonitor::InputEventMonitor(Handler handler) {
    std::optional<uint64_t> start = eventCount();
    task_ = MainTask::start([handler = std::move(handler), start](CancellationToken token) -> QCoro::Task<void> {
        std::optional<uint64_t> seen = start;
        for (;;) {
            co_await Clock::current().pause(kInterval, token);
            const auto count = eventCount();
            if (!count) continue;
            if (!seen) seen = count;
            for (; *seen < *count && !token.isCancelled(); ++*seen) handler();
        }
    });
}

InputEventMonitor::~InputEventMonitor() { task_.cancel(); }

}  // namespace vantoro::platform
