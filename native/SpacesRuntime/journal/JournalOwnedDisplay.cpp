// DurableJournal: the owned-display record of a run of its own.

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/journal/JournalLedgerRules.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;

}  // namespace

void DurableJournal::requireOwnedDisplay(const platform::Uuid& id) const {
    JournalError::require(!recovered_ && ledger_.value().ownedDisplay && ledger_.value().ownedDisplay->binding.id == id,
                          Case::recoveryOnly);
}

void DurableJournal::beginOwnedDisplay(const NativeOwnedDisplayBinding& binding) {
    std::lock_guard lock(mutex_);
    JournalError::require(!recovered_, Case::recoveryOnly);
    JournalError::require(
        !ledger_.value().ownedDisplay && ledger_.value().intents.empty() && ledger_.value().frameIntents().empty(),
        Case::recoveryOnly);
    const NativeOwnedDisplayPreparation record{binding};
    binding.validate();
    change([&](Ledger& ledger) {
        ledger.ownedDisplay = record;
        ledger.format = 3;
    });
}

void DurableJournal::armOwnedDisplay(const platform::Uuid& id) {
    std::lock_guard lock(mutex_);
    requireOwnedDisplay(id);
    const auto& record = *ledger_.value().ownedDisplay;
    JournalError::require(!record.dispatchArmed && !record.cancelledBeforeDispatch && !record.released, Case::unresolved);
    change([](Ledger& ledger) { ledger.ownedDisplay->dispatchArmed = true; });
}

void DurableJournal::observeOwnedDisplay(const platform::Uuid& id, uint32_t surface, const std::string& uuid,
                                         const std::string& preimage) {
    std::lock_guard lock(mutex_);
    requireOwnedDisplay(id);
    change([&](Ledger& ledger) { ledger.ownedDisplay->observed(surface, uuid, preimage); });
}

void DurableJournal::cancelUnarmedOwnedDisplay(const platform::Uuid& id) {
    std::lock_guard lock(mutex_);
    requireOwnedDisplay(id);
    const auto& record = *ledger_.value().ownedDisplay;
    // Once armed the display may exist, so only a release can end the record.
    JournalError::require(!record.dispatchArmed && !record.released && !record.surface, Case::unresolved);
    change([](Ledger& ledger) { ledger.ownedDisplay->cancelledBeforeDispatch = true; });
}

void DurableJournal::finishOwnedDisplay(const platform::Uuid& id, const NativeOwnedDisplayRelease& proof) {
    std::lock_guard lock(mutex_);
    requireOwnedDisplay(id);
    change([&](Ledger& ledger) { ledger.ownedDisplay->finish(proof); });
}

bool DurableJournal::ownedDisplayRecordHolds() const {
    std::lock_guard lock(mutex_);
    requireUnchangedFile();
    if (ledger_.value().ownedDisplay) JournalLedgerRules::validateOwnedDisplayDirectory(directory_);
    return ledger_.value().ownedDisplay && ledger_.value().ownedDisplay->requiresHold();
}

}  // namespace vantoro
