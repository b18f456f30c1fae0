#include "native/SpacesRuntime/journal/JournalLedgerRules.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/journal/LocalCreateReviewProof.h"
#include "native/SpacesRuntime/journal/LocalRecoveryChildRetirementInspection.h"
#include "native/SpacesRuntime/storage/PendingRetirementFiles.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/model/ProspectiveStickyClassification.h"
#include "native/SpacesRuntime/journal/SetupNoDispatchInspection.h"
#include "native/SpacesRuntime/journal/LocalUnknownReverseInspection.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::JournalLedgerRules {
namespace {

constexpr size_t kMaxIntents = 256;
constexpr size_t kMaxFrameIntents = 128;
constexpr size_t kEmbeddedSourceLimit = 200'000;

constexpr std::array<std::string_view, 12> kOwnedDisplayFiles = {
    "intents.json",
    ".writer-lock",
    "fullscreen-source-navigation.json",
    "fullscreen-source-return.json",
    "native-fullscreen-display-teardown.json",
    "native-fullscreen-release-retirement.json",
    "native-fullscreen-final-observed.json",
    "owned-display-observed-retirement.json",
    "native-fullscreen-normalize-observed.json",
    "native-fullscreen-split-observed-retirement.json",
    "native-fullscreen-source-ended-retirement.json",
    "native-fullscreen-automatic-retirement.json",
};

void requireIntact(bool condition) { JournalError::require(condition, JournalError::Case::corrupt); }

const Intent* firstWithID(const std::vector<Intent>& intents, const platform::Uuid& id, size_t end) {
    for (size_t index = 0; index < end && index < intents.size(); ++index) {
        if (intents[index].id == id) return &intents[index];
    }
    return nullptr;
}

bool validOrAbsent(const std::optional<FrameBox>& frame) { return !frame || frame->finite(); }

bool admissibleOrAbsent(const std::optional<BridgeMoveResult>& result) {
    return !result || MoveQualificationEvidence::admissibleResult(*result);
}

// An embedded copy of an earlier journal: bounded and matching its digest.
void requireEmbeddedSource(const std::string& source, const std::string& digest) {
    requireIntact(source.size() <= kEmbeddedSourceLimit && platform::Sha256::hex(source) == digest);
}

// Per-intent rules, in the order of the stored ledger.
void validateDispatch(const Intent& intent) {
    if (!intent.moveDispatch) return;
    const auto& dispatch = *intent.moveDispatch;
    requireIntact(intent.command.isMove());
    requireIntact(intent.phase == IntentPhase::effectUnknown || intent.phase == IntentPhase::confirmed ||
                  intent.phase == IntentPhase::reviewedRelinquished);
    requireIntact(dispatch.result.has_value() == (dispatch.stage == MoveDispatchTelemetry::Stage::returned));
    requireIntact(admissibleOrAbsent(dispatch.result));
}

void validateSettlement(const Intent& intent) {
    requireIntact(intent.setupNoDispatch.has_value() == (intent.phase == IntentPhase::setupNotDispatched));
    requireIntact(intent.authority.leaseValid);
    const bool reviewed = intent.localCreateReview || intent.localCreateAbandonment || intent.localReverseReview;
    if (reviewed) {
        requireIntact(intent.phase == IntentPhase::reviewedRelinquished);
    } else {
        requireIntact((intent.phase == IntentPhase::reviewedRelinquished) == intent.localRecoveryRetirement.has_value());
    }
    requireIntact(!(intent.localCreateReview && intent.localCreateAbandonment));
    requireIntact(intent.after.has_value() == (intent.phase == IntentPhase::confirmed));
}

void validateLease(const Intent& intent) {
    if (!intent.compatLease) return;
    requireIntact(intent.phase == IntentPhase::effectUnknown && intent.compatLease->token >= 1);
    requireIntact(intent.command.isMove() && intent.command.to == intent.compatLease->space);
}

void validateQualification(const Intent& intent) {
    if (!intent.moveQualification) return;
    const auto& evidence = *intent.moveQualification;
    requireIntact(intent.command.isMove() && evidence.originalFrame.finite() && validOrAbsent(evidence.acceptedFrame));
    requireIntact(admissibleOrAbsent(evidence.nativeResult));
    if (evidence.observation) evidence.observation->validated();
    requireIntact(!evidence.acceptedFrame || intent.phase == IntentPhase::confirmed);
}

void validateEvidence(const Intent& intent) {
    if (!intent.prospectiveCreate) return;
    const auto& evidence = *intent.prospectiveCreate;
    requireIntact(intent.command.isCreate() && !intent.reverseOf && evidence.before == intent.before);
    // Checked against the host recorded in the evidence itself, so an
    // operating-system update after the record was written does not fail the open.
    evidence.validate(evidence.qualification.osBuild, evidence.qualification.nativeSourceSHA256);
}

void validateReverse(const Ledger& ledger, size_t position) {
    const Intent& intent = ledger.intents[position];
    if (!intent.reverseOf) return;
    const Intent* forward = firstWithID(ledger.intents, *intent.reverseOf, position);
    requireIntact(forward && forward->phase == IntentPhase::confirmed && !forward->reverseOf);
    for (size_t index = 0; index < position; ++index) requireIntact(ledger.intents[index].reverseOf != intent.reverseOf);
    requireIntact(forward->command.isMove());
    requireIntact(intent.command == Command::move(forward->command.window, forward->command.to, forward->command.from));
}

void validateFrameIntent(const FrameIntent& frame) {
    requireIntact(frame.space != 0 && frame.original.finite() && frame.requested.finite() && validOrAbsent(frame.applied));
    requireIntact(frame.phase == IntentPhase::prepared || frame.phase == IntentPhase::effectUnknown ||
                  frame.phase == IntentPhase::confirmed);
    requireIntact(frame.moveRestoreOf || !frame.dispatchFrame);
}

// A move-geometry restore: names a confirmed reverse of a confirmed move of
// its window and restores exactly the frames recorded with that move.
void validateMoveRestore(const Ledger& ledger, const FrameIntent& frame) {
    requireIntact(frame.dispatchFrame && frame.dispatchFrame->finite());
    const Intent* reverse = ledger.findIntent(*frame.moveRestoreOf);
    requireIntact(reverse && reverse->phase == IntentPhase::confirmed && reverse->reverseOf);
    const Intent* forward = ledger.findIntent(*reverse->reverseOf);
    requireIntact(forward && forward->phase == IntentPhase::confirmed);
    requireIntact(reverse->command.isMove() && reverse->command.window == frame.window && reverse->command.to == frame.space);
    const auto& evidence = forward->moveQualification;
    requireIntact(evidence && evidence->acceptedFrame && *evidence->acceptedFrame == *frame.dispatchFrame &&
                  evidence->originalFrame == frame.original && frame.requested == frame.original);
    const auto sameRestore = std::count_if(ledger.frameIntents().begin(), ledger.frameIntents().end(),
                                           [&](const FrameIntent& other) { return other.moveRestoreOf == frame.moveRestoreOf; });
    requireIntact(sameRestore == 1);
}

void validateRecoveryRetirement(const Intent& selected, const std::vector<Intent>& intents,
                                const std::vector<FrameIntent>& frames, const platform::Uuid& run) {
    const auto& retirement = *selected.localRecoveryRetirement;
    requireIntact(retirement.version == 1 && retirement.selected == selected.id && retirement.historicalOutcome == "unknown");
    requireEmbeddedSource(retirement.sourceJournal, retirement.sourceSHA256);
    const Ledger source = Ledger::decode(retirement.sourceJournal);
    requireIntact(source.run == run);
    const auto again = LocalRecoveryChildRetirementInspection::inspect(
        selected.id, source.intents, source.frameIntents(), retirement.sourceJournal, retirement.parentRun,
        retirement.parentSelected, retirement.parentSourceSHA256, retirement.observation, retirement.local);
    requireIntact(again == retirement && frames.empty() && intents.size() == 1 &&
                  retiredChild(source.intents.front(), retirement) == intents.front());
}

void validateReverseReview(const Intent& selected, const std::vector<Intent>& intents, const std::vector<FrameIntent>& frames,
                           const platform::Uuid& run) {
    const auto& review = *selected.localReverseReview;
    requireIntact(!selected.localCreateReview && !selected.localCreateAbandonment && review.version == 1 &&
                  review.selected == selected.id);
    requireEmbeddedSource(review.sourceJournal, review.sourceSHA256);
    const Ledger source = Ledger::decode(review.sourceJournal);
    requireIntact(source.run == run);
    const auto again = LocalUnknownReverseInspection::inspect(selected.id, source.intents, source.frameIntents(),
                                                          review.sourceJournal, review.observation, review.local);
    requireIntact(again == review && frames.empty() && source.intents.size() == intents.size());
    std::vector<Intent> expected = source.intents;
    for (auto& intent : expected) {
        if (intent.id == selected.id) {
            intent.phase = IntentPhase::reviewedRelinquished;
            intent.localReverseReview = review;
        } else if (intent.command.isMove()) {
            intent.relinquished = true;
        }
    }
    requireIntact(expected == intents);
}

void validateCreateSettlement(const Intent& selected, const std::vector<Intent>& intents,
                              const std::vector<FrameIntent>& frames) {
    const Intent& shaped = reviewShape(intents, frames, selected.id, IntentPhase::reviewedRelinquished);
    if (selected.localCreateReview) {
        const auto& review = *selected.localCreateReview;
        requireIntact(!selected.localCreateAbandonment);
        const auto again = LocalCreateReviewProof::inspect(shaped.command, shaped.before, review.observation, review.localAuthority);
        requireIntact(again == review);
        return;
    }
    requireIntact(selected.localCreateAbandonment.has_value());
    const auto& abandonment = *selected.localCreateAbandonment;
    const auto again = LocalCreateAbandonment::inspect(shaped.before, abandonment.observation, abandonment.localAuthority);
    requireIntact(again == abandonment);
}

void proveMove(const Command& move, const Snapshot& before, const Snapshot& after) {
    requireProof(move.from != move.to && before.hasOrdinarySpace(move.from) && before.hasOrdinarySpace(move.to));
    requireProof(before.firstSpace(move.from)->display == before.firstSpace(move.to)->display);
    requireProof(before.movedExactly(after, move.window, move.from, move.to));
}

void proveCreate(const Command& create, const Snapshot& before, const Snapshot& after) {
    requireProof(before.addedDesktop(after, create.display) && after.membership == before.membership);
}

}  // namespace

Intent retiredChild(Intent unknown, const LocalRecoveryChildRetirement& retirement) {
    unknown.phase = IntentPhase::reviewedRelinquished;
    unknown.localRecoveryRetirement = retirement;
    unknown.compatLease.reset();
    return unknown;
}

void validateShape(const Ledger& ledger, const std::filesystem::path& directory) {
    requireIntact(ledger.format >= 1 && ledger.format <= 3);
    requireIntact(ledger.intents.size() <= kMaxIntents && uniqueIDs(ledger.intents));
    requireIntact(ledger.ownedDisplay.has_value() == (ledger.format == 3));
    if (ledger.format == 3) {
        ledger.ownedDisplay->validate();
        requireIntact(ledger.intents.empty() && ledger.frameIntents().empty());
        validateOwnedDisplayDirectory(directory);
    }
}

void validateContent(const Ledger& ledger) {
    validateFrames(ledger);
    const auto has = [&](IntentPhase phase) {
        return std::any_of(ledger.intents.begin(), ledger.intents.end(), [&](const Intent& intent) { return intent.phase == phase; });
    };
    if (has(IntentPhase::setupNotDispatched)) validateSetupFinishedRun(ledger);
    if (has(IntentPhase::reviewedRelinquished)) validateReviewedRun(ledger.intents, ledger.frameIntents(), ledger.run);
    validateIntents(ledger);
}

void validateOwnedDisplayDirectory(const std::filesystem::path& directory) {
    PendingRetirementFiles::validateAll(directory);
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (PendingRetirementFiles::isName(name)) continue;
        requireIntact(std::find(kOwnedDisplayFiles.begin(), kOwnedDisplayFiles.end(), name) != kOwnedDisplayFiles.end());
    }
}

void validateFrames(const Ledger& ledger) {
    const auto& frames = ledger.frameIntents();
    requireIntact(frames.size() <= kMaxFrameIntents && uniqueIDs(frames));
    for (const auto& frame : frames) validateFrameIntent(frame);
    if (ledger.format != 3) {
        const bool anyRestore = std::any_of(frames.begin(), frames.end(), [](const FrameIntent& frame) { return frame.moveRestoreOf.has_value(); });
        requireIntact(anyRestore == (ledger.format == 2));
    }
    for (const auto& frame : frames) {
        if (frame.moveRestoreOf) validateMoveRestore(ledger, frame);
    }
}

void validateIntents(const Ledger& ledger) {
    for (size_t position = 0; position < ledger.intents.size(); ++position) {
        const Intent& intent = ledger.intents[position];
        validateDispatch(intent);
        validateSettlement(intent);
        validateLease(intent);
        validateQualification(intent);
        validateEvidence(intent);
        if (intent.after) prove(intent.command, intent.before, *intent.after, intent.prospectiveCreate);
        validateReverse(ledger, position);
    }
}

void validateSetupFinishedRun(const Ledger& ledger) {
    const Intent& settled = setupShape(ledger, IntentPhase::setupNotDispatched);
    requireIntact(settled.setupNoDispatch.has_value());
    const auto& receipt = *settled.setupNoDispatch;
    requireIntact(receipt.proofVersion == 2 && receipt.previousPhase == IntentPhase::effectUnknown);
    requireEmbeddedSource(receipt.sourceJournal, receipt.sourceJournalSHA256);
    const Ledger source = Ledger::decode(receipt.sourceJournal);
    const Intent& unknown = setupShape(source, IntentPhase::effectUnknown);
    requireIntact(source.format == 1 && !unknown.setupNoDispatch && source.run == ledger.run);
    Intent reverted = settled;
    reverted.phase = IntentPhase::effectUnknown;
    reverted.setupNoDispatch.reset();
    requireIntact(reverted == unknown);
    const auto again = SetupNoDispatchInspection::inspect(unknown, receipt.observation, receipt.sourceFrame.rect(),
                                                       receipt.targetCompatibility, receipt.authority, receipt.sourceJournal,
                                                       receipt.legacy);
    requireIntact(again == receipt);
}

void validateReviewedRun(const std::vector<Intent>& intents, const std::vector<FrameIntent>& frames, const platform::Uuid& run) {
    const auto selected = std::find_if(intents.begin(), intents.end(),
                                       [](const Intent& intent) { return intent.phase == IntentPhase::reviewedRelinquished; });
    requireIntact(selected != intents.end());
    if (selected->localRecoveryRetirement) return validateRecoveryRetirement(*selected, intents, frames, run);
    if (selected->localReverseReview) return validateReverseReview(*selected, intents, frames, run);
    validateCreateSettlement(*selected, intents, frames);
}

const Intent& reviewShape(const std::vector<Intent>& intents, const std::vector<FrameIntent>& frames,
                          const platform::Uuid& selected, IntentPhase phase) {
    requireProof(frames.empty() && intents.size() <= kMaxIntents);
    requireProof(std::count_if(intents.begin(), intents.end(), [&](const Intent& intent) { return intent.phase == phase; }) == 1);
    const auto found = std::find_if(intents.begin(), intents.end(),
                                    [&](const Intent& intent) { return intent.id == selected && intent.phase == phase; });
    requireProof(found != intents.end());
    for (const auto& intent : intents) {
        requireProof(intent.command.isCreate() && !intent.reverseOf && !intent.compatLease && intent.relinquished != true &&
                     !intent.after);
        requireProof(&intent == &*found || intent.phase == IntentPhase::cancelled);
    }
    return *found;
}

const Intent& setupShape(const Ledger& ledger, IntentPhase phase) {
    requireProof(ledger.intents.size() == 1 && ledger.frameIntents().empty());
    const Intent& intent = ledger.intents.front();
    requireProof(intent.phase == phase && intent.command.isMove() && !intent.reverseOf && !intent.compatLease && !intent.after);
    return intent;
}

void prove(const Command& command, const Snapshot& before, const Snapshot& after,
           const std::optional<ProspectiveCreateEvidence>& prospectiveCreate) {
    if (!prospectiveCreate) {
        if (command.isMove()) return proveMove(command, before, after);
        return proveCreate(command, before, after);
    }
    const auto& evidence = *prospectiveCreate;
    requireProof(command.isCreate() && evidence.before == before);
    const std::set<Window> sticky = evidence.validate(evidence.qualification.osBuild, evidence.qualification.nativeSourceSHA256);
    const ProspectiveStickyClassification classification{evidence.controlled, sticky, true, evidence.qualification.digest()};
    classification.prove(command.display, before, after);
}

}  // namespace vantoro::JournalLedgerRules
