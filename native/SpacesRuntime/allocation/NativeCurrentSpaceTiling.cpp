#include "native/SpacesRuntime/allocation/NativeCurrentSpaceTiling.h"

#include <chrono>

#include "native/SpacesRuntime/operations/FrameSettling.h"
#include "native/SpacesRuntime/operations/NativeSpaceTilePlan.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
using namespace std::chrono_literals;

}  // namespace

NativeCurrentSpaceTiling::NativeCurrentSpaceTiling(Session session, uint32_t display, AuthorityRead authority,
                                                   platform::CancellationToken cancellation)
    : session_(std::move(session)), display_(display), authority_(std::move(authority)), cancellation_(std::move(cancellation)) {}

QCoro::Task<void> NativeCurrentSpaceTiling::run() {
    if (standsAside()) co_return;
    NativeSpaceAdapter& adapter = session_.adapter;
    adapter.requireEffects();
    space_ = adapter.currentSpace(display_);
    bounds_ = adapter.bounds(display_);
    NativeSpaceFailure::require(space_ != 0 && bounds_.width > 0 && bounds_.height > 0, Case::unsupported);
    SessionOperation operation(session_.activity, session_.directory, SessionOperation::WriterLock::siblingsSettled,
                               kBudgetSeconds);
    initial_ = authority_();
    const Snapshot snapshot = adapter.snapshot();
    NativeSpaceFailure::require(valid(), Case::cancelled);
    if (!snapshot.hasOrdinarySpace(space_)) co_return;
    const std::vector<Window> windows = NativeSpaceTilePlan::windows(snapshot, adapter.visibleActionableWindows(), space_);
    NativeSpaceFailure::require(windows.size() <= 2, Case::capacity);
    const CurrentSpaceTile tiling{space_, bounds_, {windows.begin(), windows.end()}};
    if (tiling == session_.last) co_return;
    const auto count = static_cast<int64_t>(windows.size());
    for (int64_t slot = 0; slot < count; ++slot) {
        auto tiling = tile(windows[static_cast<size_t>(slot)], slot, count);
        co_await tiling;
    }
    session_.last = tiling;
}

bool NativeCurrentSpaceTiling::standsAside() const {
    return session_.activity.running || !session_.complete || session_.awaitingReview;
}

bool NativeCurrentSpaceTiling::valid() const { return session_.activity.allows(initial_, authority_, cancellation_); }

void NativeCurrentSpaceTiling::requireStillThere(const Window& window) const {
    const bool there =
        valid() && session_.adapter.currentSpace(display_) == space_ && session_.adapter.hasNormalMembership(window, space_);
    NativeSpaceFailure::require(there, Case::cancelled);
}

QCoro::Task<void> NativeCurrentSpaceTiling::tile(Window window, int64_t slot, int64_t count) {
    NativeSpaceAdapter& adapter = session_.adapter;
    requireStillThere(window);
    const Rect target = NativeSpaceTilePlan::target(slot, count, bounds_);
    const Rect original = adapter.frame(window);
    if (FrameBox::from(original).matches(target)) co_return;
    DurableJournal& journal = session_.journal;
    const platform::Uuid id = journal.prepareFrame(window, space_, original, target);
    journal.markFrameUnknown(id);
    std::function<bool()> onSpace = [this] { return valid() && session_.adapter.currentSpace(display_) == space_; };
    auto write = adapter.setFrame(window, target, space_, FrameBox::from(original), std::move(onSpace), cancellation_);
    co_await write;
    auto settling = settledFrame(window);
    const Rect actual = co_await settling;
    NativeSpaceFailure::require(valid() && adapter.hasNormalMembership(window, space_), Case::cancelled);
    journal.appliedFrame(id, actual);
    NativeSpaceFailure::require(FrameBox::from(actual).matches(target), Case::capacity);
}

QCoro::Task<Rect> NativeCurrentSpaceTiling::settledFrame(Window window) {
    FrameSettling settling(session_.adapter.frame(window));
    while (!settling.settled()) {
        auto pause = platform::Clock::current().pause(100ms, cancellation_);
        co_await pause;
        requireStillThere(window);
        settling.add(session_.adapter.frame(window));
    }
    co_return settling.last();
}

}  // namespace vantoro
