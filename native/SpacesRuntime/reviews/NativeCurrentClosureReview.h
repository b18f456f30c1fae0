#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReviewRecords.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The current-closure review's receipts and their readers: which restorations
// one receipt gives up for a closed window, how a receipt is proven against
// the run each time it is read, the overlays through which the run's active
// lists drop what it covers, and the live observation that proves a window
// closed or its process ended. The operator's inspection and review, which
// take the writer lock, are in retiring/NativeCurrentClosureReviewSteps.h.
namespace NativeCurrentClosureReview {

// Followed by the anchor intent's upper-case id and ".json".
inline constexpr const char* kReceiptPrefix = "current-closure-observed-";
// The confirmed-current frame receipts, which share this file budget.
inline constexpr const char* kConfirmedFramePrefix = "frame-confirmed-current-";
inline constexpr const char* kDisposition = "closed-current-authority-relinquished";
inline constexpr const char* kHistoricalOutcome = "confirmed-history-retained";
// The receipt files of both kinds a run may hold, and their bytes together.
inline constexpr size_t kMaxReceiptFiles = 128;
inline constexpr size_t kMaxReceiptBytes = 500'000;
// The most accessibility windows or owner rows an observation holds.
inline constexpr size_t kMaximumRows = 64;

// The receipt file of `anchor` in `directory`.
std::filesystem::path receiptPath(const std::filesystem::path& directory, const platform::Uuid& anchor);

// --- Observation record and admissibility ---

// Signal 0 to `pid` and its start epoch: only a live process with an epoch or
// a missing one (ESRCH) without one is consistent; JournalError::invalidProof otherwise.
ProcessSample process(int32_t pid);
// SHA-256 hex of the observation's canonical pin: the raw reading as a
// closed-frame `RawPin`, the accessibility and owner rows by window number
// (stable), so the order of reading never changes it.
std::string observationHash(const Observation& observation);
// Whether the observation proves its window closed or its process ended;
// JournalError::invalidProof (or the raw reading's own error) otherwise.
void admissible(const Observation& observation);

// --- Receipts and overlays ---

// What one anchor covers: its exact window, and every unrestored frame intent
// and active move of that window.
struct Obligations {
    Window window;
    std::set<platform::Uuid> frames;
    std::set<platform::Uuid> moves;
};

// The obligations of `anchor` (an active move or an unrestored plain frame
// intent) in a ledger whose every intent is settled; JournalError::invalidProof
// for a ledger outside that shape or an anchor that owes nothing.
Obligations obligations(const Ledger& source, const platform::Uuid& anchor);
// Proves a stored receipt against its run directory and the run's current
// ledger; JournalError::invalidProof, or the error of a check it calls.
void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current);
// Name to bytes of every current-closure and confirmed-current receipt file of
// the run (guarded reads); more than 128 of them or 500,000 bytes together is
// JournalError::bound; a listing error passes through.
std::map<std::string, std::string> receiptFiles(const std::filesystem::path& directory);
// Every current-closure receipt of the run, decoded and validated against
// `currentLedger`, in file-name order. A misnamed file or a second receipt
// for one window is JournalError::invalidProof.
std::vector<Receipt> receipts(const std::filesystem::path& directory, std::string_view currentLedger);
// `frames` less those the receipts cover (order kept).
std::vector<FrameIntent> overlayFrames(const std::filesystem::path& directory, std::string_view currentLedger,
                                       std::vector<FrameIntent> frames);
// The current ledger's intents less the confirmed forward moves of the windows
// the receipts name.
std::vector<Intent> overlayMoves(const std::filesystem::path& directory, std::string_view currentLedger);

// --- Live observation ---

// Observes `window`'s closure now: no login window in front, Accessibility
// trusted, its process sampled around one read of the Spaces, the process's
// accessibility windows (while it lives) and the full window list, the result
// admissible, and a second reading, sample, current Space and front app that
// agree. JournalError::invalidProof; the services' own errors pass through.
Observation observe(const Window& window);
// Proves every recorded closure still holds exactly: the Spaces read again
// within 3 s (NativeSpaceFailure::censusTimedOut after), the process sample,
// the current Space and no login window in front. JournalError::invalidProof
// otherwise; an empty list reads nothing.
void postDrainProof(const std::vector<Observation>& observations);

}  // namespace NativeCurrentClosureReview
}  // namespace vantoro
