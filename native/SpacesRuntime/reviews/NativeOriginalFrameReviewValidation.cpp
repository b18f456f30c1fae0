// The original-frame review's selection of the frame intent it settles and the
// validation of its stored receipt.
#include <algorithm>
#include <set>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/journal/JournalLedgerRules.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

bool completeIdentity(const Window& window) { return window.id != 0 && window.pid > 0 && window.processEpoch != 0; }

// The kind a receipt's format and `reviewKind` name together.
ReviewKind kindOf(const Receipt& receipt) {
    if (receipt.format == 1 && !receipt.reviewKind) return ReviewKind::currentOriginal;
    requireProof(receipt.format == 2 && receipt.reviewKind == ReviewKind::currentOwnerFrame);
    return ReviewKind::currentOwnerFrame;
}

const char* remainingAuthority(ReviewKind kind) {
    return kind == ReviewKind::currentOriginal ? "relinquished-current-original" : "relinquished-current-owner-frame";
}

}  // namespace

FrameIntent selected(const Ledger& source, const platform::Uuid& id) {
    const auto& frames = source.frameIntents();
    std::vector<const FrameIntent*> candidates;
    for (const auto& frame : frames) {
        if (frame.phase == IntentPhase::effectUnknown && !frame.restored) candidates.push_back(&frame);
    }
    requireProof(source.format == 1 || source.format == 2);
    requireProof(frames.size() <= DurableJournal::kMaxFrameIntents && JournalLedgerRules::uniqueIDs(frames));
    requireProof(source.intents.size() <= DurableJournal::kMaxIntents && JournalLedgerRules::uniqueIDs(source.intents));
    requireProof(candidates.size() == 1 && candidates.front()->id == id);
    const FrameIntent& candidate = *candidates.front();
    requireProof(!candidate.moveRestoreOf && !candidate.applied);
    requireProof(candidate.original.finite() && candidate.requested.finite());
    requireProof(completeIdentity(candidate.window));
    requireProof(std::all_of(frames.begin(), frames.end(),
                             [&](const FrameIntent& f) { return f.id == id || f.phase == IntentPhase::confirmed; }));
    requireProof(std::all_of(source.intents.begin(), source.intents.end(),
                             [](const Intent& intent) { return intent.phase == IntentPhase::confirmed && !intent.compatLease; }));
    return candidate;
}

bool admissibleFrame(const FrameBox& observed, const FrameBox& original, ReviewKind kind) {
    if (!observed.finite()) return false;
    if (kind == ReviewKind::currentOwnerFrame) return true;
    return same(observed.toJson(), original.toJson());
}

void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current) {
    const platform::Uuid run = directoryID(directory);
    const Ledger stored = source(receipt.sourceLedger);
    const FrameIntent frame = selected(stored, receipt.frameID);
    const ReviewKind kind = kindOf(receipt);
    requireProof(receipt.parentRun == run && stored.run == receipt.journalRun);
    requireProof(ReceiptFiles::hash(receipt.sourceLedger) == receipt.sourceLedgerSHA256);
    requireProof(ReceiptFiles::hash(receipt.originalSourceManifest) == receipt.originalSourceSHA256);
    requireProof(receipt.reviewerSourceSHA256.size() == 64 && !receipt.osBuild.empty());
    requireProof(receipt.historicalOutcome == "unknown" && receipt.remainingFrameAuthority == remainingAuthority(kind));
    requireProof(receipt.current == frame.space);
    const auto membership = receipt.observation.membership.find(frame.window);
    requireProof(membership != receipt.observation.membership.end() && membership->second == std::set<uint64_t>{receipt.current});
    requireProof(receipt.observation.hasOrdinarySpace(receipt.current));
    requireProof(admissibleFrame(receipt.observedFrame, frame.original, kind));
    requireProof(BaselinePin::hash(receipt.observation) == receipt.observationSHA256);
    requireProof(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    requireProof(SourceManifest::hasRealmAndStringFiles(platform::JsonFields::parse(receipt.originalSourceManifest)));
    lineage(stored, current, receipt.frameID);
}

}  // namespace vantoro::NativeOriginalFrameReview
