#pragma once

#include <optional>

#include "native/App/media/NV12Frame.h"

namespace vantoro {

// The newest complete frame the capture holds for (re-)encoding, and
// whether it still has to be encoded.
struct LatestVideoFrame {
    std::optional<NV12Frame> frame;
    bool pending = false;
};

}  // namespace vantoro
