#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"
#include "platform/tasks/CancellationToken.h"

// The operator's way out of a display teardown held with its release of
// unknown outcome once the fullscreen source has ended: three observations
// prove the source process and window gone and the physical display alone
// in its recorded mode and bounds, and the release retirement receipt
// "native-fullscreen-release-retirement.json" then ends the run's hold. No
// display, Space or window is touched; the release is never replayed.
namespace vantoro::NativeFullscreenReleaseRetirementSteps {

// Under the writer lock over all runs, taken for this retirement's pinned
// check of the run: no receipt yet (JournalError::recoveryOnly), the journal
// equal to its pin (recoveryOnly) and in the release-unknown state, the
// source pins matching the binding and this host, no intent or frame intent
// recorded, three observations (`observe`) 0.1 s apart within 12 s that
// satisfy the receipt's own rules, the journal and the host unchanged; then
// the receipt is written once and validated as the hold rule will. Every
// refusal before the write leaves the run as it was (JournalError::
// invalidProof; a receipt over 16,384 bytes JournalError::bound). A pause
// ended by `cancellation` throws platform::CancellationError.
QCoro::Task<void> retireReleasedAbsentSource(std::filesystem::path directory, std::string originalJournalSHA256,
                                             std::string originalSourceSHA256, std::string reviewerSourceSHA256,
                                             platform::CancellationToken cancellation = {});

// One observation before `deadline` (system uptime in seconds; at or past it
// when the observation starts is JournalError::bound): the source pid
// answers ESRCH to signal 0 and has no start time, the display route read
// twice alike shows the binding's physical display alone, mirroring nothing,
// on a current Space, in the binding's mode and bounds, and the window
// server's full list (1 to 8,192 distinct window numbers) lacks the source
// window. Every refusal is JournalError::invalidProof; the adapter's errors
// pass through.
NativeFullscreenReleaseRetirement::AbsentReleaseRead observe(const NativeFullscreenTeardownBinding& binding, double deadline);

}  // namespace vantoro::NativeFullscreenReleaseRetirementSteps
