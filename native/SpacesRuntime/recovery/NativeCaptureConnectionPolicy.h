#pragma once

#include <filesystem>
#include <vector>

namespace vantoro {

// The one gate that keeps displays from being adapted for a capture while any
// Spaces run still owes a local recovery or review: adapting would create or
// resize displays and move windows over a desktop whose recorded state is
// still under review. Streaming the current desktop stays allowed. Both
// checks read the run root and its recoverable runs (their errors pass
// through, so an unreadable root blocks adaptation too) and take no lock.
namespace NativeCaptureConnectionPolicy {

// NativeCaptureConnectionFailure::recoveryHeld when a virtual display is
// requested and any run is recoverable; without a request nothing is read.
void requireDisplayAdaptationReady(bool requestsVirtualDisplay);
// NativeCaptureConnectionFailure::recoveryHeld when a run other than the
// caller's `ownRuns` is recoverable.
void requireDisplayAdaptationReady(const std::vector<std::filesystem::path>& ownRuns);
// The `recoverable` runs, in their order, whose directory name is none of the
// `own` runs' (runs are told apart by their UUID directory name alone).
std::vector<std::filesystem::path> excludingOwnRuns(const std::vector<std::filesystem::path>& recoverable,
                                                    const std::vector<std::filesystem::path>& own);

}  // namespace NativeCaptureConnectionPolicy
}  // namespace vantoro
