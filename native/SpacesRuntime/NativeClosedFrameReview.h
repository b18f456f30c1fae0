#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/RawSpaceObservation.h"

namespace vantoro {

// The closed-frame review's receipt as the hold rules read it, and the hashing
// forms of a raw Space observation that the retirements pin.
namespace NativeClosedFrameReview {

inline constexpr const char* kReceiptName = "frame-closed-observed-review.json";

// The receipt's bytes (guarded read); nothing when the path does not exist
// (tested without following a link); JournalError::unsafeStorage when it
// cannot be examined.
std::optional<std::string> bytesIfPresent(const std::filesystem::path& directory);

// Returns when the run has no receipt. A present receipt cannot be judged by
// this build (the review that writes it is not part of it): it is read and
// refused with JournalError::unresolved, which keeps the run held.
void validateIfPresent(const std::filesystem::path& directory);

// `WindowPin`s of `windows`: {window, membership ascending}, sorted by window
// number (stable).
JsonFields::OrderedJson windowPins(const std::vector<RawSpaceWindow>& windows);
// `RawPin` of an observation: its Spaces in observed order, its window pins,
// both id sets ascending and `twoCompletePasses`.
JsonFields::OrderedJson rawPin(const RawSpaceObservation& observation);

}  // namespace NativeClosedFrameReview
}  // namespace vantoro
