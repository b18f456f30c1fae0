#pragma once

#include <filesystem>
#include <string_view>

#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewReceipt.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The read-only views of a run that the frame reviews and the retirements
// share: the run directory's identity and the ledger as a review reads it.
namespace NativeOriginalFrameReview {

// The run UUID a run directory is named by. JournalError::unsafeStorage
// unless its name is a UUID in canonical upper-case text, no link lies on its
// path, its parent is the Spaces run root "VantoroNativeSpaces", and it is a
// directory of this user without group or other permission bits.
platform::Uuid directoryID(const std::filesystem::path& directory);

// "intents.json" as the reviews read it: `format`, `run`, `intents` and the
// optional `frames`; every other key, the owned-display record included, is
// ignored. A platform::DecodingError when those do not decode.
Ledger source(std::string_view bytes);

// Whether two records have the same canonical JSON.
bool same(const platform::JsonFields::OrderedJson& a, const platform::JsonFields::OrderedJson& b);

// Proves that `current` only continues the ledger a receipt pinned: the same
// run, every pinned intent and frame intent unchanged at its index apart from
// becoming relinquished or restored (the `selected` frame intent never
// restored), and nothing appended but reversals of pinned moves with the frame
// restorations that follow them. JournalError::invalidProof otherwise.
void lineage(const Ledger& pinned, const Ledger& current, const platform::Uuid& selected);

inline constexpr const char* kReceiptName = "frame-original-observed-review.json";

// The one frame intent an original-frame review may settle: the ledger's only
// unrestored frame intent whose write was never proven, a plain frame write
// with valid frames and a whole window identity, in a run whose every other
// intent and frame intent is confirmed and holds no lease.
// JournalError::invalidProof otherwise.
FrameIntent selected(const Ledger& source, const platform::Uuid& id);
// Whether `observed` is a frame this kind of review accepts.
bool admissibleFrame(const FrameBox& observed, const FrameBox& original, ReviewKind kind);
// Checks a stored original-frame receipt against its run directory and the
// run's current ledger; JournalError::invalidProof (unsafeStorage for the
// directory) when it no longer holds.
void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current);

// The frame intents of the ledger `currentLedger` (the run's current bytes)
// still owed a restoration once the original-frame receipt and the
// closed-frame receipt are applied, in ledger order. A present receipt that
// does not read, decode or validate throws; it never counts as absent.
std::vector<FrameIntent> baseActive(const std::filesystem::path& directory, std::string_view currentLedger);

}  // namespace NativeOriginalFrameReview
}  // namespace vantoro
