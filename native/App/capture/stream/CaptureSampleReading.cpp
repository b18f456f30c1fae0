#include "native/App/capture/stream/CaptureSampleReading.h"

namespace vantoro::CaptureSampleReading {

std::optional<int64_t> status(const platform::CaptureSample& sample) {
    if (!sample.attachments || !sample.attachments->is_object()) return std::nullopt;
    const auto found = sample.attachments->find(platform::CaptureSample::statusKey);
    if (found == sample.attachments->end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

std::optional<NV12Frame> frame(const platform::CaptureSample& sample) {
    if (!sample.imageBuffer) return std::nullopt;
    const auto& buffer = *sample.imageBuffer;
    return NV12Frame{buffer.width, buffer.height, buffer.lumaStride, buffer.chromaStride, buffer.luma, buffer.chroma};
}

MediaTime presentationTime(const platform::CaptureSample& sample) {
    return {sample.presentationTime.value, sample.presentationTime.timescale};
}

AudioSampleBuffer audio(const platform::CaptureSample& sample) {
    AudioSampleBuffer buffer;
    if (!sample.audio) return buffer;
    const auto& audio = *sample.audio;
    buffer.format =
        AudioStreamDescription{audio.sampleRate, audio.formatID, audio.formatFlags, audio.bitsPerChannel, audio.channelsPerFrame};
    buffer.frameCount = audio.frameCount;
    buffer.buffers = audio.buffers;
    return buffer;
}

}  // namespace vantoro::CaptureSampleReading
