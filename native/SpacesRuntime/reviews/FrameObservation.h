#pragma once

#include <cstdint>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro::NativeOriginalFrameReview {

// One proof that a frame intent's window stands where its intent says: the
// ledger bytes it was judged on, the desktop as first read (the Spaces and
// every window on at least one Space), the intent's Space proven current on
// its display, and the window's frame as accessibility reads it.
struct FrameObservation {
    std::string ledger;
    Snapshot snapshot;
    uint64_t current = 0;
    FrameBox frame;

    bool operator==(const FrameObservation&) const = default;
};

}  // namespace vantoro::NativeOriginalFrameReview
