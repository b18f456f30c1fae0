#include "native/SpacesRuntime/recovery/NativeOriginalFrameRestorationProof.h"

#include <algorithm>
#include <vector>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

using Case = JournalError::Case;
using Observed = std::pair<Snapshot, std::map<Window, FrameBox>>;

std::string receiptBytes(const std::filesystem::path& directory) { return ReceiptFiles::read(directory / kReceiptName); }

bool receiptUnchanged(const std::filesystem::path& directory, const std::string& receiptSHA) {
    return ReceiptFiles::hash(receiptBytes(directory)) == receiptSHA;
}

// The window belongs to exactly {space} and has a frame.
const FrameBox* frameOnlyOn(const Observed& observed, const Window& window, uint64_t space) {
    const auto member = observed.first.membership.find(window);
    if (member == observed.first.membership.end() || member->second != std::set<uint64_t>{space}) return nullptr;
    const auto frame = observed.second.find(window);
    return frame == observed.second.end() ? nullptr : &frame->second;
}

// A forward move: what the restoration owes a reverse for. A pinned move that
// is itself a reverse was settled before the review and stays bound by the
// receipt's lineage.
bool forward(const Intent& move) { return !move.reverseOf; }

void requireSettledIntents(const std::vector<Intent>& current) {
    const bool settled = std::all_of(current.begin(), current.end(), [](const Intent& intent) {
        return intent.phase == IntentPhase::confirmed && !intent.compatLease;
    });
    JournalError::require(settled, Case::unresolved);
}

void requireRestoredFrames(const std::vector<FrameIntent>& active) {
    const bool restored = std::all_of(active.begin(), active.end(), [](const FrameIntent& frame) {
        return frame.restored && frame.phase == IntentPhase::confirmed;
    });
    JournalError::require(restored, Case::unresolved);
}

// The pinned move `pinned` was reversed exactly once, by a confirmed move of
// its window from its target back to its origin.
void requireReversed(const Intent& pinned, const std::vector<Intent>& current) {
    const auto counterpart =
        std::find_if(current.begin(), current.end(), [&](const Intent& intent) { return intent.id == pinned.id; });
    JournalError::require(counterpart != current.end(), Case::invalidProof);
    if (!forward(pinned)) return;
    JournalError::require(!counterpart->relinquished.value_or(false), Case::unresolved);
    std::vector<const Intent*> reverses;
    for (const Intent& intent : current) {
        if (intent.reverseOf == pinned.id) reverses.push_back(&intent);
    }
    JournalError::require(reverses.size() == 1, Case::unresolved);
    const Intent& reverse = *reverses.front();
    const Command& command = pinned.command;
    const bool exact = reverse.phase == IntentPhase::confirmed && reverse.command.isMove() &&
                       reverse.command.window == command.window && reverse.command.from == command.to &&
                       reverse.command.to == command.from;
    JournalError::require(exact, Case::unresolved);
}

void requirePinnedMovesReversed(const std::vector<Intent>& pinned, const std::vector<Intent>& current) {
    for (const Intent& intent : pinned) {
        JournalError::require(intent.command.isMove(), Case::invalidProof);
        requireReversed(intent, current);
    }
}

std::set<Window> observedWindows(const FrameIntent& reviewed, const std::vector<Intent>& pinned,
                                 const std::vector<FrameIntent>& active) {
    std::set<Window> windows{reviewed.window};
    for (const Intent& move : pinned) windows.insert(move.command.window);
    for (const FrameIntent& frame : active) windows.insert(frame.window);
    return windows;
}

void requireReviewedFrame(const Observed& observed, const FrameIntent& reviewed, const FrameBox& recorded) {
    const FrameBox* frame = frameOnlyOn(observed, reviewed.window, reviewed.space);
    const bool exact = frame && ReceiptFiles::encode(frame->toJson()) == ReceiptFiles::encode(recorded.toJson());
    JournalError::require(exact, Case::invalidProof);
}

void requireWindowsBack(const Observed& observed, const std::vector<FrameIntent>& active, const std::vector<Intent>& pinned) {
    for (const FrameIntent& frame : active) {
        const FrameBox* now = frameOnlyOn(observed, frame.window, frame.space);
        JournalError::require(now && frame.original.matches(now->rect()), Case::unresolved);
    }
    for (const Intent& move : pinned) {
        if (!forward(move)) continue;
        const FrameBox* now = frameOnlyOn(observed, move.command.window, move.command.from);
        const bool back = now && (!move.moveQualification || move.moveQualification->originalFrame.matches(now->rect()));
        JournalError::require(back, Case::unresolved);
    }
}

void finalRechecks(const std::filesystem::path& directory, const std::string& receiptSHA, const DurableJournal& journal,
                   const std::function<bool()>& stillValid) {
    JournalError::require(stillValid(), Case::unresolved);
    JournalError::require(!FullscreenNavigationJournal::requiresHold(directory), Case::unresolved);
    JournalError::require(!RunHolds::visitJournalsHold(directory), Case::unresolved);
    JournalError::require(receiptUnchanged(directory, receiptSHA), Case::unresolved);
    NativeClosedFrameReview::requireContinuedAbsence(directory);
    RunHolds::activeFrameIntents(journal);
    NativeSpaceFailure::require(stillValid(), NativeSpaceFailure::Case::cancelled);
    NativeSpaceFailure::require(receiptUnchanged(directory, receiptSHA), NativeSpaceFailure::Case::cancelled);
}

}  // namespace

void requireCurrentRestorationComplete(const std::filesystem::path& directory, const std::string& receiptSHA,
                                       const RestorationObservation& observation, const std::function<bool()>& stillValid) {
    NativeSpaceFailure::require(stillValid(), NativeSpaceFailure::Case::cancelled);
    const std::string bytes = receiptBytes(directory);
    JournalError::require(ReceiptFiles::hash(bytes) == receiptSHA, Case::invalidProof);
    const Receipt receipt = Receipt::fromJson(platform::JsonFields::parse(bytes));
    const Ledger pinned = source(receipt.sourceLedger);

    const DurableJournal journal(directory, JournalOpening::existingOnly, RunRetirementReceipts::check());
    const std::vector<FrameIntent> active = RunHolds::activeFrameIntents(journal);
    const std::vector<Intent> current = journal.intents();
    requireRestoredFrames(active);
    requireSettledIntents(current);
    requirePinnedMovesReversed(pinned.intents, current);

    const FrameIntent reviewed = selected(pinned, receipt.frameID);
    const Observed observed = observation(observedWindows(reviewed, pinned.intents, active));
    requireReviewedFrame(observed, reviewed, receipt.observedFrame);
    requireWindowsBack(observed, active, pinned.intents);
    finalRechecks(directory, receiptSHA, journal, stillValid);
}

}  // namespace vantoro::NativeOriginalFrameReview
