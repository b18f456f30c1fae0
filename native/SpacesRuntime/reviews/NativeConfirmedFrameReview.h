#pragma once

#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReviewReceipt.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The confirmed-current frame review's receipts and their readers: which
// frame intent may be reviewed, the proof a stored receipt passes each time
// it is read, the overlay that drops reviewed frame intents from the active
// list, and the window-server proof the review and its restoration share.
// The operator's steps are in retiring/NativeConfirmedFrameReviewSteps.h, the
// restoration in recovery/NativeConfirmedCurrentRestoration.h.
namespace NativeConfirmedFrameReview {

// Followed by the frame intent's upper-case id and ".json".
inline constexpr const char* kReceiptPrefix = "frame-confirmed-current-";
inline constexpr const char* kHistoricalOutcome = "confirmed-forward-effect";
inline constexpr const char* kDisposition = "current-frame-authority-relinquished";

// The receipt file of frame intent `id` in `directory`.
std::filesystem::path receiptPath(const std::filesystem::path& directory, const platform::Uuid& id);

// The frame intent `id` if it may be reviewed: a ledger of format 1 or 2
// within bounds whose every effect is confirmed without a lease, and a plain,
// unrestored frame write with valid frames (the applied one present) and a
// whole window identity. JournalError::invalidProof otherwise.
FrameIntent selected(const Ledger& source, const platform::Uuid& id);
// Proves a stored receipt against its run directory and the run's current
// ledger; JournalError::invalidProof, or the error of a check it calls.
void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current);
// Every confirmed-current receipt of the run, decoded and validated against
// `currentLedger`, in file-name order; a misnamed file or a second receipt of
// one frame intent is JournalError::invalidProof. The receipt budget of
// NativeCurrentClosureReview::receiptFiles applies.
std::vector<Receipt> receipts(const std::filesystem::path& directory, std::string_view currentLedger);
// `frames` less the reviewed frame intents, each of which must be in the list
// (JournalError::invalidProof otherwise); order kept.
std::vector<FrameIntent> overlay(const std::filesystem::path& directory, std::string_view currentLedger,
                                 std::vector<FrameIntent> frames);

// The window server's full window list, every row a dictionary;
// JournalError::invalidProof when it cannot be read so.
platform::JsonFields::Json windowListRows();
// `window` is listed exactly once in `rows`, its process still the same
// lifetime, owned by its pid, on layer 0, at exactly `frame`;
// JournalError::invalidProof otherwise.
void requireListedExactly(const platform::JsonFields::Json& rows, const Window& window, const FrameBox& frame);

// Proves against the window server that the Spaces and memberships are still
// `snapshot` (windows on no Space left out) and that each window of `frames`
// is listed once, by the same process, on layer 0, at exactly that frame.
// JournalError::invalidProof; the raw reading's own errors pass through.
void rawProof(const Snapshot& snapshot, const std::map<Window, FrameBox>& frames);

}  // namespace NativeConfirmedFrameReview
}  // namespace vantoro
