#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenAliveReview.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"
#include "platform/tasks/CancellationToken.h"

// The operator's settlement of a display teardown held after all three
// stages were confirmed while its fullscreen source is still alive and in
// front: three samples prove the source shown on its own Space on the
// physical display alone, exactly as recorded before adaptation, and the
// alive review receipt "native-fullscreen-final-observed.json" then ends the
// run's hold. No display, Space or window is touched and no Space selected.
namespace vantoro::NativeFullscreenAliveReviewSteps {

// Under the writer lock over all runs, taken for this review's pinned check
// of the run: no alive review or release retirement receipt yet
// (JournalError::recoveryOnly), the journal equal to its pin (recoveryOnly)
// and in the confirmed-release state, the source pins matching the binding
// and this host, no recorded intent, the forward navigation journal
// confirmed and the return journal absent or one confirmed return pinned by
// `confirmedReturnSHA256` (given exactly when it exists), three samples
// (`observe`) 0.1 s apart within 12 s, nothing changed meanwhile and the
// record meeting the receipt's value rules; then the receipt is written once
// and validated as the hold rule will. Every refusal before the write
// leaves the run as it was (JournalError::invalidProof; a record over 16,384
// bytes JournalError::bound). A pause ended by `cancellation` throws
// platform::CancellationError.
QCoro::Task<void> reviewConfirmedReleasedAliveSource(std::filesystem::path directory, std::string originalJournalSHA256,
                                                     std::string originalSourceSHA256, std::string reviewerSourceSHA256,
                                                     std::optional<std::string> confirmedReturnSHA256,
                                                     platform::CancellationToken cancellation = {});

// One sample before `deadline` (system uptime in seconds; at or past it when
// the sample starts is JournalError::bound): the route read twice alike with
// the physical display alone online, the source's app in front with its
// start time, the route read twice more showing the source's fullscreen Space
// current on the physical display with nothing mirrored
// (NativeFullscreenSourceFailure::changed otherwise), the source window's
// exact frame, the display's bounds (NativeFullscreenSourceFailure::
// unavailable when empty or not finite) and the same app still in front
// before the deadline. Other refusals are JournalError::invalidProof; the
// reads' own errors pass through.
NativeFullscreenAliveReview::AliveRead observe(const NativeFullscreenTeardownBinding& binding, double deadline);

}  // namespace vantoro::NativeFullscreenAliveReviewSteps
