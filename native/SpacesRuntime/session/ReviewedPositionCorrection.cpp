#include "native/SpacesRuntime/session/ReviewedPositionCorrection.h"

#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/StableFrameReadings.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;
using namespace std::chrono_literals;

bool aloneOn(const Snapshot& snapshot, const Window& window, uint64_t space) {
    const auto found = snapshot.membership.find(window);
    return found != snapshot.membership.end() && found->second == std::set<uint64_t>{space};
}

// The main display in the one configuration the reviewed incident had.
bool pinnedMainDisplay() {
    namespace Displays = platform::DisplayServices;
    if (Displays::mainDisplayID() != ReviewedPositionCorrection::kDisplay) return false;
    if (Displays::mirrorsDisplay(ReviewedPositionCorrection::kDisplay) != 0) return false;
    const auto mode = Displays::currentMode(ReviewedPositionCorrection::kDisplay);
    return mode && mode->modeID == ReviewedPositionCorrection::kIODisplayMode;
}

}  // namespace

ReviewedPositionCorrection::ReviewedPositionCorrection(Session session, ReviewedPosition reviewed, LocalAuthority localAuthority,
                                                       platform::CancellationToken cancellation)
    : session_(std::move(session)),
      reviewed_(std::move(reviewed)),
      localAuthority_(std::move(localAuthority)),
      cancellation_(std::move(cancellation)) {}

QCoro::Task<void> ReviewedPositionCorrection::run() {
    const auto local = session_.activity.running ? std::nullopt : localAuthority_();
    NativeSpaceFailure::require(local.has_value(), Failure::cancelled);
    initial_ = *local;
    NativeSpaceAdapter& adapter = session_.adapter;
    adapter.requireEffects();
    SpaceWriterLock lock;
    lock.acquire(session_.directory, true);
    SessionOperation running(session_.activity, session_.directory, SessionOperation::WriterLock::notTaken, std::nullopt);
    deadline_ = platform::Clock::current().uptimeSeconds() + kBudgetSeconds;
    JournalError::require(gate(), Case::invalidProof);
    const std::string ledger = ReceiptFiles::read(session_.directory / DurableJournal::kFileName);
    JournalError::require(ReceiptFiles::hash(ledger) == reviewed_.ledgerSHA256, Case::invalidProof);
    frame_ = reviewedFrame();
    requireReviewedDesktop();
    JournalError::require(adapter.frameCapabilities(frame_.window).position, Case::invalidProof);

    bounds_ = adapter.bounds(display_);
    DesktopVisitJournal visits(session_.directory, display_, frame_.space, before_, DesktopVisitJournal::kCorrectionVisits,
                               RunRetirementReceipts::check());
    visits.beginRestore(frame_.id);
    // From here a failure leaves the correction begun: the window may have moved.
    co_await pause(1ms);
    // The write starts from the frame the gate accepted: a window already
    // back at its original frame needs no write, and settles as corrected.
    const std::optional<FrameBox> accepted = writeGateFrame();
    NativeSpaceFailure::require(accepted.has_value(), Failure::cancelled);
    co_await adapter.setFrame(
        frame_.window, frame_.original.rect(), frame_.space, *accepted, [this] { return writeGate(); }, cancellation_);
    co_await settle();
    co_await requireFinalProof();
    session_.journal.restoredFrame(frame_.id);
    visits.finishRestore(frame_.id);
}

bool ReviewedPositionCorrection::gate() const {
    if (cancellation_.isCancelled() || platform::Clock::current().uptimeSeconds() >= deadline_) return false;
    const auto local = localAuthority_();
    return local && local->generation == initial_.generation && local->inputEpoch == initial_.inputEpoch && pinnedMainDisplay();
}

bool ReviewedPositionCorrection::writeGate() const { return writeGateFrame().has_value(); }

std::optional<FrameBox> ReviewedPositionCorrection::writeGateFrame() const {
    NativeSpaceAdapter& adapter = session_.adapter;
    if (!gate() || VTNativeSpaceBridge::currentSpace(display_) != frame_.space || adapter.bounds(display_) != bounds_)
        return std::nullopt;
    if (VTNativeSpaceBridge::membership(frame_.window.id) != std::vector<uint64_t>{frame_.space}) return std::nullopt;
    try {
        const FrameBox frame = FrameBox::from(adapter.frameReadbackCG(frame_.window));
        if (frame == reviewed_.current || frame == frame_.original) return frame;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool ReviewedPositionCorrection::stillThere() const {
    return gate() && VTNativeSpaceBridge::currentSpace(display_) == frame_.space &&
           session_.adapter.bounds(display_) == bounds_ && session_.adapter.hasNormalMembership(frame_.window, frame_.space);
}

FrameIntent ReviewedPositionCorrection::reviewedFrame() const {
    const std::vector<FrameIntent> frames = session_.journal.frameIntents();
    const auto found =
        std::find_if(frames.begin(), frames.end(), [&](const FrameIntent& frame) { return frame.id == reviewed_.frameID; });
    JournalError::require(found != frames.end(), Case::invalidProof);
    // Only the position may be corrected, and only of a plain frame write proven applied.
    const bool correctable = found->phase == IntentPhase::confirmed && !found->restored && !found->moveRestoreOf &&
                             reviewed_.current.width == found->original.width &&
                             reviewed_.current.height == found->original.height;
    JournalError::require(correctable, Case::invalidProof);
    return *found;
}

void ReviewedPositionCorrection::requireReviewedDesktop() {
    NativeSpaceAdapter& adapter = session_.adapter;
    before_ = adapter.snapshot();
    const FrameBox current = FrameBox::from(adapter.frame(frame_.window));
    const Space* space = nullptr;
    for (const Space& each : before_.spaces) {
        if (each.id == frame_.space && each.ordinary) {
            space = &each;
            break;
        }
    }
    JournalError::require(before_ == reviewed_.snapshot && aloneOn(before_, frame_.window, frame_.space) &&
                              current == reviewed_.current && space != nullptr,
                          Case::invalidProof);
    display_ = space->display;
    // The final proof needs the pinned Space current: on any other the window
    // would be moved and the correction could never settle.
    const uint64_t shown = VTNativeSpaceBridge::currentSpace(display_);
    JournalError::require(shown == frame_.space && shown == kSpace, Case::invalidProof);
}

QCoro::Task<void> ReviewedPositionCorrection::settle() {
    const Rect original = frame_.original.rect();
    StableFrameReadings readings([original](const Rect& reading) { return reading == original; });
    for (;;) {
        NativeSpaceFailure::require(stillThere(), Failure::cancelled);
        if (readings.add(session_.adapter.frame(frame_.window))) co_return;
        JournalError::require(!readings.exhausted(), Case::unresolved);
        co_await pause(100ms);
    }
}

QCoro::Task<void> ReviewedPositionCorrection::requireFinalProof() {
    NativeSpaceAdapter& adapter = session_.adapter;
    JournalError::require(gate(), Case::unresolved);
    const Snapshot after = adapter.snapshot();
    const bool alone = adapter.hasNormalMembership(frame_.window, frame_.space);
    const Rect bounds = adapter.bounds(display_);
    co_await pause(1ms);
    const Rect frame = adapter.frame(frame_.window);
    const bool proven = after == before_ && frame == frame_.original.rect() &&
                        VTNativeSpaceBridge::currentSpace(display_) == kSpace && alone && bounds == bounds_ && stillThere();
    NativeSpaceFailure::require(proven, Failure::cancelled);
}

QCoro::Task<void> ReviewedPositionCorrection::pause(std::chrono::milliseconds duration) {
    co_await platform::Clock::current().pause(duration, cancellation_);
}

}  // namespace vantoro
