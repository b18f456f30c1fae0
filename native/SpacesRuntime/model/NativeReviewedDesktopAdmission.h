#pragma once

#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// Whether a desktop layout a person reviewed still admits the layout observed
// now. Both must be well-formed censuses (1 to 128 Spaces with distinct
// non-zero ids and displays, at most 512 distinct windows) with the same
// Space descriptors; every reviewed window must be on exactly the Spaces it
// was; a window the review did not see is admitted only when it is on one
// Space alone, a fullscreen Space the review already had. Any other new
// window, a moved window or a changed Space list refuses.
namespace NativeReviewedDesktopAdmission {

bool accepts(const Snapshot& expected, const Snapshot& observed);

}  // namespace NativeReviewedDesktopAdmission
}  // namespace vantoro
