#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/reviews/FrameSpaceRequirement.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReviewRecords.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"

namespace vantoro {

// The closed-frame review's receipt and its readers: the hold rule's check,
// the overlay that stops counting the relinquished frame intent, the live
// observation of the closed window and the evidence rules of a recorded one,
// and the hashing forms of a raw Space observation that the retirements pin.
// The operator's inspection and review, which take the writer lock, are in
// retiring/NativeClosedFrameReviewSteps.h.
namespace NativeClosedFrameReview {

inline constexpr const char* kReceiptName = "frame-closed-observed-review.json";
// What a receipt says it did, and what it leaves of the frame change's history.
inline constexpr const char* kDisposition = "closed-frame-authority-relinquished";
inline constexpr const char* kHistoricalReverseOutcome = "unknown";
// The only application whose windows a closed-frame review may give up.
inline constexpr const char* kFinderBundle = "com.apple.finder";
// The most accessibility elements an observation reads and a receipt holds.
inline constexpr size_t kMaximumRows = 64;

// The receipt's bytes (guarded read); nothing when the path does not exist
// (tested without following a link); JournalError::unsafeStorage when it
// cannot be examined.
std::optional<std::string> bytesIfPresent(const std::filesystem::path& directory);

// Whether the receipt's presence and bytes are still `expected`; any read
// failure answers false.
bool unchanged(const std::filesystem::path& directory, const std::optional<std::string>& expected);

// Returns when the run has no receipt; otherwise decodes it and validates it
// against the run's current "intents.json" (guarded read). Every failure is
// thrown, so an invalid receipt keeps the run held.
void validateIfPresent(const std::filesystem::path& directory);
// Checks a stored receipt against its run directory and the run's current
// ledger: its pins, the embedded original-frame receipt (still the run's and
// still valid), the frame intent unchanged, the ledger only continued, and an
// observation that proves the window closed. JournalError::invalidProof (or
// the error of the check it calls) otherwise.
void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current);
// `frames` without the frame intent a valid receipt relinquished (exactly one
// must be in the list, else JournalError::invalidProof); unchanged without a receipt.
std::vector<FrameIntent> overlay(const std::filesystem::path& directory, const Ledger& current, std::vector<FrameIntent> frames);

// The frame intent `id` of `source` if a closed-frame review may name it: ids
// distinct, confirmed, not restored, not a move restoration, with a whole
// window identity. JournalError::invalidProof otherwise.
FrameIntent frame(const Ledger& source, const platform::Uuid& id);
// Whether a recorded observation proves the window closed while its Finder
// process runs: JournalError::invalidProof (or the raw observation's own
// error) when it does not.
void admissible(const Observation& observation);
// The hash of the observation in a normal form: window pins by number, id
// sets ascending, accessibility rows by id (stable); the Space list as observed.
std::string observationHash(const Observation& observation);

// Observes the live desktop to prove the window of `frame` closed while its
// Finder process still runs: the process unchanged, the Finder and no login
// window in front, two equal raw observations of the window server around one
// pass over the Finder's accessibility window list (at most 64 elements, each
// asked with a 0.15 s time-out), and the result admissible. Under
// `frameSpaceCurrent` the display must show the frame intent's Space.
// JournalError::invalidProof, or the raw observation's own error.
Observation observe(const FrameIntent& frame, FrameSpaceRequirement requirement);
// Returns when the run has no receipt; otherwise proves, now, that the receipt
// still validates, that its window is still observed closed (on whatever
// Space the display shows) and that the receipt's bytes did not change
// meanwhile (JournalError::invalidProof). Every failure is thrown.
void requireContinuedAbsence(const std::filesystem::path& directory);

// `WindowPin`s of `windows`: {window, membership ascending}, sorted by window
// number (stable).
platform::JsonFields::OrderedJson windowPins(const std::vector<RawSpaceWindow>& windows);
// `RawPin` of an observation: its Spaces in observed order, its window pins,
// both id sets ascending and `twoCompletePasses`.
platform::JsonFields::OrderedJson rawPin(const RawSpaceObservation& observation);

}  // namespace NativeClosedFrameReview
}  // namespace vantoro
