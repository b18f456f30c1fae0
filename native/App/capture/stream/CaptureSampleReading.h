#pragma once

#include <optional>

#include "native/App/media/AudioSampleBuffer.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/NV12Frame.h"
#include "platform/screencapture/CaptureSample.h"

namespace vantoro {

// Reads what the capture path needs from a stream's sample buffer: the
// frame status, the picture (its planes shared, not copied), the
// presentation time and the audio in the encoder's terms.
namespace CaptureSampleReading {

// The status number under the frame-info key when it is an integer; nothing
// without attachments or status, or for a status of another type.
std::optional<int64_t> status(const platform::CaptureSample& sample);
std::optional<NV12Frame> frame(const platform::CaptureSample& sample);
MediaTime presentationTime(const platform::CaptureSample& sample);
AudioSampleBuffer audio(const platform::CaptureSample& sample);

}  // namespace CaptureSampleReading
}  // namespace vantoro
