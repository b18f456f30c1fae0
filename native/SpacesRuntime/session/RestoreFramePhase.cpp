#include "native/SpacesRuntime/session/RestoreFramePhase.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "native/SpacesRuntime/model/OrdinarySpaces.h"
#include "native/SpacesRuntime/model/StableFrameReadings.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;
using namespace std::chrono_literals;

std::vector<FrameIntent> unrestored(std::vector<FrameIntent> frames) {
    std::erase_if(frames, [](const FrameIntent& frame) { return frame.restored; });
    return frames;
}

// The display "desktop-visits.json" of the run names, as the guarded read gives it.
uint32_t fitDisplay(const std::filesystem::path& directory) {
    const std::string bytes = ReceiptFiles::read(directory / DesktopVisitJournal::kVisits);
    return DesktopVisitJournal::decode(bytes).display;
}

}  // namespace

QCoro::Task<void> RestoreFramePhase::run() {
    if (context_.routing.isReviewed()) co_await setUpReviewedRouting();
    const std::vector<FrameIntent> frames = RunHolds::activeFrameIntents(context_.journal);
    for (auto intent = frames.rbegin(); intent != frames.rend(); ++intent) {
        if (intent->restored) continue;
        co_await restoreOrRelease(*intent);
    }
}

QCoro::Task<void> RestoreFramePhase::setUpReviewedRouting() {
    RestoreAuthority& authority = context_.authority;
    const std::vector<FrameIntent> reviewed = unrestored(RunHolds::activeFrameIntents(context_.journal));
    const RawSpaceObservation raw = context_.adapter.rawObservation({});
    const uint32_t display = reviewedDisplay(reviewed, Snapshot{raw.spaces, raw.validated()});
    const size_t ordinary = ordinarySpacesOf(raw.spaces, display);
    authority.startPhaseBudget(ordinary, reviewed.size());
    context_.returnSpace = VTNativeSpaceBridge::currentSpace(display);
    context_.restoreVisits =
        std::make_shared<RestoreDesktopVisit>(std::make_shared<NativeDesktopVisitAdapter>(context_.adapter), context_.directory,
                                              display, DesktopVisitJournal::kRestoreVisits, true, RunRetirementReceipts::check());
    co_await context_.restoreVisits->preflightFrames(reviewed, context_.routing.beforeEffect(), authority.plainValidity(),
                                                     authority.cancellation());
    NativeSpaceFailure::require(authority.valid(), Failure::cancelled);
    authority.startPhaseBudget(ordinary, reviewed.size());
}

uint32_t RestoreFramePhase::reviewedDisplay(const std::vector<FrameIntent>& frames, const Snapshot& observed) const {
    std::set<uint32_t> displays;
    for (const FrameIntent& frame : frames) {
        const Space* space = ordinarySpace(observed.spaces, frame.space);
        JournalError::require(space != nullptr, Case::invalidProof);
        displays.insert(space->display);
    }
    if (frames.empty()) {
        const uint32_t display = fitDisplay(context_.directory);
        const bool observedThere = std::any_of(observed.spaces.begin(), observed.spaces.end(),
                                               [&](const Space& space) { return space.display == display; });
        JournalError::require(observedThere, Case::invalidProof);
        displays.insert(display);
    }
    JournalError::require(displays.size() == 1, Case::invalidProof);
    return *displays.begin();
}

QCoro::Task<void> RestoreFramePhase::restoreOrRelease(FrameIntent intent) {
    // Written by a reverse move's geometry restore: never the frame phase's to undo.
    JournalError::require(!intent.moveRestoreOf.has_value(), Case::unresolved);
    RestoreAuthority& authority = context_.authority;
    NativeSpaceFailure::require(authority.valid(), Failure::cancelled);
    co_await context_.revalidate(authority.plainValidity());
    Snapshot there;
    if (context_.routing.isReviewed()) {
        JournalError::require(context_.restoreVisits != nullptr, Case::invalidProof);
        there = co_await context_.restoreVisits->selectForFrame(intent.space, context_.routing.beforeEffect(),
                                                                authority.plainValidity(), authority.cancellation());
    } else {
        there = context_.adapter.snapshot();
    }
    const auto membership = there.membership.find(intent.window);
    NativeSpaceFailure::require(membership != there.membership.end() && membership->second == std::set<uint64_t>{intent.space},
                                Failure::identityChanged);
    const Rect current = context_.adapter.frame(intent.window);
    if (showsRunFrame(intent, current)) {
        co_await restore(std::move(intent), std::move(there), current);
        co_return;
    }
    // The owner has set another frame since: theirs stands. Another session's
    // run cannot be judged that way, so a recovered journal waits for a review.
    JournalError::require(!context_.journal.recovered(), Case::recoveryOnly);
    context_.journal.restoredFrame(intent.id);
}

bool RestoreFramePhase::showsRunFrame(const FrameIntent& intent, const Rect& current) {
    if (intent.applied && intent.applied->matches(current)) return true;
    return intent.phase != IntentPhase::prepared && intent.requested.matches(current);
}

QCoro::Task<void> RestoreFramePhase::restore(FrameIntent intent, Snapshot there, Rect current) {
    NativeSpaceAdapter& adapter = context_.adapter;
    RestoreAuthority& authority = context_.authority;
    const Space* space = ordinarySpace(there.spaces, intent.space);
    NativeSpaceFailure::require(space != nullptr, Failure::identityChanged);
    const uint32_t display = space->display;
    const uint64_t spaceBefore = VTNativeSpaceBridge::currentSpace(display);
    const Rect boundsBefore = adapter.bounds(display);
    RestoreDesktopVisit& navigator = context_.navigatorFor(display, false);
    navigator.beginFrameRestore(intent.id);

    // From here the restore is begun: a failure leaves it so, holding the run.
    const auto unchanged = [&adapter, &authority, display, spaceBefore, boundsBefore] {
        return authority.valid() && VTNativeSpaceBridge::currentSpace(display) == spaceBefore &&
               adapter.bounds(display) == boundsBefore;
    };
    co_await adapter.setFrame(intent.window, intent.original.rect(), intent.space, FrameBox::from(current), unchanged,
                              authority.cancellation());
    const auto stillThere = [&] { return unchanged() && adapter.hasNormalMembership(intent.window, intent.space); };
    StableFrameReadings readings([&](const Rect& reading) { return intent.original.matches(reading); });
    for (;;) {
        NativeSpaceFailure::require(stillThere(), Failure::cancelled);
        if (readings.add(adapter.frame(intent.window))) break;
        co_await platform::Clock::current().pause(100ms, authority.cancellation());
        NativeSpaceFailure::require(!readings.exhausted(), Failure::unknown);
    }
    co_await platform::Clock::current().pause(1ms, authority.cancellation());
    const Rect last = adapter.frame(intent.window);
    JournalError::require(last == *readings.lastStable() && intent.original.matches(last) && stillThere(), Case::unresolved);
    context_.journal.restoredFrame(intent.id);
    navigator.finishFrameRestore(intent.id);
}

}  // namespace vantoro
