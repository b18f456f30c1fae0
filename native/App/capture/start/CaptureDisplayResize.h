#pragma once

namespace vantoro {

// How one capture start changes the running private display: a full restart,
// or a resize of that display in place, which the session control chose for
// that start alone. The adaptation hold then leaves out the capture's own runs.
enum class CaptureDisplayResize { restart, inPlace };

}  // namespace vantoro
