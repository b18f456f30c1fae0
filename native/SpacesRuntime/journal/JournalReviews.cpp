// DurableJournal: the reviews that settle held intents without replaying them.
#include <algorithm>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/journal/JournalLedgerRules.h"
#include "native/SpacesRuntime/journal/LocalCreateReviewProof.h"
#include "native/SpacesRuntime/journal/LocalRecoveryChildRetirementInspection.h"
#include "native/SpacesRuntime/journal/SetupNoDispatchInspection.h"
#include "native/SpacesRuntime/journal/LocalUnknownReverseInspection.h"
#include "platform/encoding/Sha256.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;

}  // namespace

Intent& DurableJournal::settledIntent(Ledger& ledger, const platform::Uuid& id, const StillValid& stillValid) {
    JournalError::require(stillValid(), Case::unresolved);
    Intent* intent = ledger.findIntent(id);
    JournalError::require(intent != nullptr, Case::unresolved);
    return *intent;
}

SetupNoDispatchReceipt DurableJournal::finishSetupNotDispatched(const platform::Uuid& id, const RawSpaceObservation& observation,
                                                                const Rect& sourceFrame, int32_t targetCompatibility,
                                                                const Authority& authority,
                                                                const std::optional<ReviewedLegacyBridge>& legacy,
                                                                const StillValid& stillValid) {
    std::lock_guard lock(mutex_);
    const Intent& unknown = JournalLedgerRules::setupShape(ledger_.value(), IntentPhase::effectUnknown);
    JournalError::require(unknown.id == id && state_.persisted, Case::invalidProof);
    const auto receipt =
        SetupNoDispatchInspection::inspect(unknown, observation, sourceFrame, targetCompatibility, authority, *state_.persisted, legacy);
    change([&](Ledger& ledger) {
        Intent& intent = settledIntent(ledger, id, stillValid);
        intent.phase = IntentPhase::setupNotDispatched;
        intent.setupNoDispatch = receipt;
    });
    return receipt;
}

Intent DurableJournal::eligibleUnknownCreate() const {
    std::lock_guard lock(mutex_);
    const auto& intents = ledger_.value().intents;
    const auto unknown = std::find_if(intents.begin(), intents.end(),
                                      [](const Intent& intent) { return intent.phase == IntentPhase::effectUnknown; });
    JournalError::require(unknown != intents.end(), Case::unresolved);
    return JournalLedgerRules::reviewShape(intents, ledger_.value().frameIntents(), unknown->id, IntentPhase::effectUnknown);
}

LocalCreateAbandonment DurableJournal::abandonUnknownCreate(const platform::Uuid& id,
                                                            const std::optional<RawSpaceObservation>& observation,
                                                            const LocalSpaceAuthority& local, const StillValid& stillValid) {
    std::lock_guard lock(mutex_);
    const Intent& create =
        JournalLedgerRules::reviewShape(ledger_.value().intents, ledger_.value().frameIntents(), id, IntentPhase::effectUnknown);
    const auto abandonment = LocalCreateAbandonment::inspect(create.before, observation, local);
    change([&](Ledger& ledger) {
        Intent& intent = settledIntent(ledger, id, stillValid);
        intent.phase = IntentPhase::reviewedRelinquished;
        intent.localCreateAbandonment = abandonment;
    });
    return abandonment;
}

LocalCreateReview DurableJournal::reviewUnknownCreate(const platform::Uuid& id, const RawSpaceObservation& observation,
                                                      const LocalSpaceAuthority& local, const StillValid& stillValid) {
    std::lock_guard lock(mutex_);
    const Intent& create =
        JournalLedgerRules::reviewShape(ledger_.value().intents, ledger_.value().frameIntents(), id, IntentPhase::effectUnknown);
    const auto review = LocalCreateReviewProof::inspect(create.command, create.before, observation, local);
    change([&](Ledger& ledger) {
        Intent& intent = settledIntent(ledger, id, stillValid);
        intent.phase = IntentPhase::reviewedRelinquished;
        intent.localCreateReview = review;
    });
    return review;
}

LocalUnknownReverseReview DurableJournal::reviewUnknownReverse(const platform::Uuid& id, const std::string& expectedSourceSHA256,
                                                               const RawSpaceObservation& observation,
                                                               const LocalSpaceAuthority& local, const StillValid& stillValid) {
    std::lock_guard lock(mutex_);
    JournalError::require(state_.persisted && platform::Sha256::hex(*state_.persisted) == expectedSourceSHA256, Case::invalidProof);
    const auto review = LocalUnknownReverseInspection::inspect(id, ledger_.value().intents, ledger_.value().frameIntents(),
                                                               *state_.persisted, observation, local);
    change([&](Ledger& ledger) {
        Intent& selected = settledIntent(ledger, id, stillValid);
        selected.phase = IntentPhase::reviewedRelinquished;
        selected.localReverseReview = review;
        // The recovery restores from the review alone: no other move of the run counts for restore any more.
        for (auto& intent : ledger.intents) {
            if (&intent != &selected && intent.command.isMove()) intent.relinquished = true;
        }
    });
    return review;
}

LocalRecoveryChildRetirement DurableJournal::retireRecoveryChild(const platform::Uuid& id, const platform::Uuid& parentRun,
                                                                 const platform::Uuid& parentSelected,
                                                                 const std::string& parentSourceSHA256,
                                                                 const RawSpaceObservation& observation,
                                                                 const LocalSpaceAuthority& local, int32_t targetCompatibility,
                                                                 const StillValid& stillValid) {
    std::lock_guard lock(mutex_);
    JournalError::require(state_.persisted.has_value(), Case::invalidProof);
    const auto& intents = ledger_.value().intents;
    const auto retirement =
        LocalRecoveryChildRetirementInspection::inspect(id, intents, ledger_.value().frameIntents(), *state_.persisted, parentRun,
                                                        parentSelected, parentSourceSHA256, observation, local);
    JournalError::require(!intents.front().compatLease || targetCompatibility == 0, Case::unresolved);
    change([&](Ledger& ledger) {
        Intent& intent = settledIntent(ledger, id, stillValid);
        intent = JournalLedgerRules::retiredChild(intent, retirement);
    });
    return retirement;
}

}  // namespace vantoro
