#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentCompletion.h"

#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentRetainedState.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeConfirmedFrameReview {
namespace {

namespace Closure = NativeCurrentClosureReview;
using Case = JournalError::Case;
using Observed = RestoreRouting::ObservedFrames;

constexpr std::chrono::milliseconds kFinalPause{1};

bool forwardMove(const Intent& intent) { return !intent.reverseOf && intent.command.isMove(); }

const Intent* withID(const std::vector<Intent>& intents, const platform::Uuid& id) {
    const auto found = std::find_if(intents.begin(), intents.end(), [&](const Intent& intent) { return intent.id == id; });
    return found == intents.end() ? nullptr : &*found;
}

std::vector<const Intent*> reversesOf(const std::vector<Intent>& intents, const platform::Uuid& id) {
    std::vector<const Intent*> reverses;
    for (const Intent& intent : intents) {
        if (intent.reverseOf == id) reverses.push_back(&intent);
    }
    return reverses;
}

// A confirmed move of the same window from the forward move's target back to its origin.
bool exactReverse(const Intent& reverse, const Intent& forward) {
    const Command& command = forward.command;
    return reverse.phase == IntentPhase::confirmed && reverse.reverseOf == forward.id && reverse.command.isMove() &&
           reverse.command.window == command.window && reverse.command.from == command.to && reverse.command.to == command.from;
}

// Exactly one reverse of `forward`, confirmed and exact; unresolved otherwise.
void requireReversedOnce(const Intent& forward, const std::vector<Intent>& current) {
    const auto reverses = reversesOf(current, forward.id);
    JournalError::require(reverses.size() == 1 && exactReverse(*reverses.front(), forward), Case::unresolved);
}

// A closed window's move keeps its history; a reverse it already had is kept as it was.
void requireClosedMoveKept(const Intent& original, const Intent& now, const std::vector<Intent>& originals,
                           const std::vector<Intent>& current) {
    JournalError::require(now == original, Case::invalidProof);
    const auto reverses = reversesOf(current, original.id);
    JournalError::require(reverses.size() <= 1, Case::invalidProof);
    if (reverses.empty()) return;
    const Intent& reverse = *reverses.front();
    const Intent* earlier = withID(originals, reverse.id);
    JournalError::require(exactReverse(reverse, original) && earlier && *earlier == reverse, Case::invalidProof);
}

// The window is on exactly {space} in the observation and has a frame there.
const FrameBox* frameOnlyOn(const Observed& observed, const Window& window, uint64_t space) {
    const auto member = observed.first.membership.find(window);
    if (member == observed.first.membership.end() || member->second != std::set<uint64_t>{space}) return nullptr;
    const auto frame = observed.second.find(window);
    return frame == observed.second.end() ? nullptr : &frame->second;
}

void requireFramesBack(const Observed& physical, const std::vector<FrameIntent>& active, const std::vector<Intent>& originals,
                       const std::vector<Intent>& current) {
    for (const FrameIntent& frame : active) {
        const FrameBox* now = frameOnlyOn(physical, frame.window, completionSpace(frame, originals, current));
        JournalError::require(now && frame.original.matches(now->rect()), Case::unresolved);
    }
}

void requireMovesBack(const Observed& physical, const std::vector<Intent>& originals, const std::vector<Intent>& current,
                      const std::set<Window>& closed) {
    for (const Intent& original : originals) {
        if (original.reverseOf) continue;
        JournalError::require(original.command.isMove(), Case::invalidProof);
        const Intent* now = withID(current, original.id);
        JournalError::require(now != nullptr, Case::invalidProof);
        if (now->relinquished.value_or(false) || closed.count(original.command.window)) continue;
        const FrameBox* frame = frameOnlyOn(physical, original.command.window, original.command.from);
        const bool back = frame && original.moveQualification && original.moveQualification->originalFrame.matches(frame->rect());
        JournalError::require(back, Case::unresolved);
    }
}

std::set<Window> closedWindows(const std::vector<Closure::Receipt>& closures) {
    std::set<Window> closed;
    for (const auto& closure : closures) closed.insert(closure.window);
    return closed;
}

}  // namespace

uint64_t completionSpace(const FrameIntent& frame, const std::vector<Intent>& originals, const std::vector<Intent>& current) {
    std::vector<const Intent*> moves;
    for (const Intent& intent : originals) {
        if (forwardMove(intent) && intent.command.window == frame.window) moves.push_back(&intent);
    }
    JournalError::require(moves.size() <= 1, Case::invalidProof);
    if (moves.empty()) return frame.space;
    const Intent& move = *moves.front();
    const Intent* now = withID(current, move.id);
    JournalError::require(now != nullptr, Case::invalidProof);
    if (now->relinquished.value_or(false)) return frame.space;
    requireReversedOnce(move, current);
    return move.command.from;
}

void requireTerminalMoves(const std::vector<Intent>& originals, const std::vector<Intent>& current,
                          const std::set<Window>& closed) {
    for (const Intent& original : originals) {
        if (original.reverseOf) continue;
        JournalError::require(original.command.isMove(), Case::invalidProof);
        const Intent* now = withID(current, original.id);
        JournalError::require(now != nullptr, Case::invalidProof);
        if (closed.count(original.command.window)) {
            requireClosedMoveKept(original, *now, originals, current);
        } else if (now->relinquished.value_or(false)) {
            JournalError::require(reversesOf(current, original.id).empty(), Case::invalidProof);
        } else {
            requireReversedOnce(original, current);
        }
    }
}

QCoro::Task<void> requireCompletion(std::filesystem::path directory, std::string bytes, std::vector<Receipt> rows,
                                    std::vector<Closure::Receipt> closures, RestoreRouting::ObservedFrames physical,
                                    std::function<bool()> valid) {
    const DurableJournal journal(directory, JournalOpening::existingOnly, RunRetirementReceipts::check());
    const std::vector<FrameIntent> active = RunHolds::activeFrameIntents(journal);
    JournalError::require(valid(), Case::unresolved);
    const bool restored = std::all_of(active.begin(), active.end(), [](const FrameIntent& frame) {
        return frame.restored && frame.phase == IntentPhase::confirmed;
    });
    JournalError::require(restored, Case::unresolved);
    const std::vector<Intent> current = journal.intents();
    const bool settled = std::all_of(current.begin(), current.end(), [](const Intent& intent) {
        return intent.phase == IntentPhase::confirmed && !intent.compatLease;
    });
    JournalError::require(settled, Case::unresolved);
    const std::vector<Intent> originals = NativeOriginalFrameReview::source(bytes).intents;
    const std::set<Window> closed = closedWindows(closures);
    requireTerminalMoves(originals, current, closed);
    requireFramesBack(physical, active, originals, current);
    requireMovesBack(physical, originals, current, closed);

    retainedCurrentState(directory, rows, closures);
    std::vector<Closure::Observation> observations;
    for (const auto& closure : closures) observations.push_back(Closure::observe(closure.window));
    co_await platform::Clock::current().pause(kFinalPause);
    NativeSpaceFailure::require(valid(), NativeSpaceFailure::Case::cancelled);
    rawProof(physical.first, physical.second);
    Closure::postDrainProof(observations);
    RunHolds::activeFrameIntents(journal);
    JournalError::require(!RunHolds::visitJournalsHold(directory), Case::unresolved);
    JournalError::require(!FullscreenNavigationJournal::requiresHold(directory), Case::unresolved);
    NativeSpaceFailure::require(valid(), NativeSpaceFailure::Case::cancelled);
}

}  // namespace vantoro::NativeConfirmedFrameReview
