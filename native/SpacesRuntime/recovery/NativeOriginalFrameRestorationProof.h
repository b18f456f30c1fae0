#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro::NativeOriginalFrameReview {

// The desktop now (the Spaces and each given window's Spaces) and the frame
// of each given window that has one.
using RestorationObservation = std::function<std::pair<Snapshot, std::map<Window, FrameBox>>(const std::set<Window>&)>;

// Proves that the restoration after an original-frame review is complete:
// the receipt still hashes to `receiptSHA`; every frame still owed is
// restored and confirmed, within 3 points of its original on its Space;
// every intent is confirmed without a lease; every forward move the review
// pinned was reversed exactly once and its window is back on its origin (a
// move the pinned ledger already records as a reverse is held to its
// lineage instead); the reviewed window still shows exactly the frame the
// review observed, alone on its Space; and nothing held, changed or was
// touched meanwhile. NativeSpaceFailure::cancelled when `stillValid` fails
// first or last (or the receipt changed at the very end),
// JournalError::invalidProof for a pinned intent that is not a move or has no
// counterpart and for the reviewed window, JournalError::unresolved for
// anything else left short; the readers' errors pass through.
void requireCurrentRestorationComplete(const std::filesystem::path& directory, const std::string& receiptSHA,
                                       const RestorationObservation& observation, const std::function<bool()>& stillValid);

}  // namespace vantoro::NativeOriginalFrameReview
