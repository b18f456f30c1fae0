#pragma once

#include <cstdint>

namespace vantoro {

// What a successful readiness read hands to the stream start: what to
// capture and the video size to encode it at.
template <typename Source>
struct CaptureStartupValue {
    Source source;
    int64_t encodedWidth = 0;
    int64_t encodedHeight = 0;
};

}  // namespace vantoro
