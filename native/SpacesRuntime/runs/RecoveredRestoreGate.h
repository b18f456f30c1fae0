#pragma once

#include <filesystem>
#include <string>

namespace vantoro {

// Whether a restore may act on a run whose all-desktop fit journal
// ("desktop-visits.json") another session left: only once a frame review
// licensed it and the run's journals show nothing left unproven. Reads only.
namespace RecoveredRestoreGate {

// `currentLedger` is the run's "intents.json" as the caller has just read it.
// False (a refusal) without a licence: unless `allowConfirmedOnly`, a frame
// receipt or a confirmed-frame receipt is needed and a current-closure
// receipt refuses. JournalError::invalidProof when an active frame, an intent
// or a fit visit is not confirmed, an intent still holds a lease or the fit
// journal records a frame restore; JournalError::bound for more than 128
// review receipt files or 500,000 bytes of them; the errors of the receipt
// readers.
bool permits(const std::filesystem::path& directory, const std::string& currentLedger, bool allowConfirmedOnly);

}  // namespace RecoveredRestoreGate
}  // namespace vantoro
