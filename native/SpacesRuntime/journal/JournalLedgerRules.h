#pragma once

#include <filesystem>
#include <set>
#include <vector>

#include "native/SpacesRuntime/ledger/Ledger.h"

namespace vantoro {

// The rules a stored ledger must satisfy before the journal accepts it, and
// the exact-effect proof of a command. Each failure throws the JournalError
// case of its rule (or passes on the error of a check it calls); nothing here
// reads live state or changes a file.
namespace JournalLedgerRules {

// No two of `records` (intents or frame intents) share an id.
template <typename Record>
bool uniqueIDs(const std::vector<Record>& records) {
    std::set<platform::Uuid> ids;
    for (const auto& record : records) {
        if (!ids.insert(record.id).second) return false;
    }
    return true;
}

// Shape: format, counts, unique ids, the owned-display record and its
// directory (JournalError::corrupt unless a called check throws its own).
void validateShape(const Ledger& ledger, const std::filesystem::path& directory);
// Frame intents, settled runs and every intent (steps after the ledger is adopted).
void validateContent(const Ledger& ledger);

// The files an owned-display run directory may hold.
void validateOwnedDisplayDirectory(const std::filesystem::path& directory);
void validateFrames(const Ledger& ledger);
void validateIntents(const Ledger& ledger);
void validateSetupFinishedRun(const Ledger& ledger);
void validateReviewedRun(const std::vector<Intent>& intents, const std::vector<FrameIntent>& frames, const platform::Uuid& run);

// A recovery child's unknown move as its retirement leaves it: reviewed and
// relinquished with `retirement`, and without the lease whose Space was read
// back clear before the retirement (the record's source keeps the lease).
Intent retiredChild(Intent unknown, const LocalRecoveryChildRetirement& retirement);

// A run of creates, all cancelled but the selected one in `phase`, without frame
// intents; returns the selected intent or throws JournalError::invalidProof.
const Intent& reviewShape(const std::vector<Intent>& intents, const std::vector<FrameIntent>& frames,
                          const platform::Uuid& selected, IntentPhase phase);
// A ledger of one plain move in `phase`; returns it or throws JournalError::invalidProof.
const Intent& setupShape(const Ledger& ledger, IntentPhase phase);

void prove(const Command& command, const Snapshot& before, const Snapshot& after,
           const std::optional<ProspectiveCreateEvidence>& prospectiveCreate);

}  // namespace JournalLedgerRules
}  // namespace vantoro
