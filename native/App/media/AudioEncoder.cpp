#include "native/App/media/AudioEncoder.h"

#include <cmath>
#include <cstring>

#include <opus.h>

namespace vantoro {
namespace {

bool acceptable(const AudioStreamDescription& format) {
    return format.formatID == AudioStreamDescription::linearPCM && format.bitsPerChannel == 32 &&
           (format.formatFlags & AudioStreamDescription::floatFlag) != 0 && format.sampleRate == AudioEncoder::sampleRate &&
           format.channelsPerFrame == AudioEncoder::channels;
}

std::vector<float> floatsOf(const std::vector<uint8_t>& bytes, size_t count) {
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes.data(), count * sizeof(float));
    return values;
}

}  // namespace

AudioEncoder::AudioEncoder() {
    int error = 0;
    opus_ = opus_encoder_create(sampleRate, channels, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error);
}

AudioEncoder::~AudioEncoder() {
    if (opus_) opus_encoder_destroy(opus_);
}

void AudioEncoder::encode(const AudioSampleBuffer& buffer) {
    if (!buffer.format || !acceptable(*buffer.format)) return;
    // The capture's buffer list has room for two buffers; more do not fit.
    if (buffer.buffers.empty() || buffer.buffers.size() > 2 || buffer.frameCount < 0) return;
    const auto frames = static_cast<size_t>(buffer.frameCount);
    if (buffer.buffers.size() == 1) {
        const auto& interleaved = buffer.buffers[0];
        if (interleaved.size() / 8 < frames) return;
        samples(floatsOf(interleaved, frames * 2));
        return;
    }
    const auto& leftBytes = buffer.buffers[0];
    const auto& rightBytes = buffer.buffers[1];
    if (leftBytes.size() / 4 < frames || rightBytes.size() / 4 < frames) return;
    const auto left = floatsOf(leftBytes, frames);
    const auto right = floatsOf(rightBytes, frames);
    std::vector<float> interleaved(frames * 2);
    for (size_t frame = 0; frame < frames; ++frame) {
        interleaved[2 * frame] = left[frame];
        interleaved[2 * frame + 1] = right[frame];
    }
    samples(interleaved);
}

void AudioEncoder::samples(const std::vector<float>& interleaved) {
    if (!opus_) return;
    if (observeLevel_ && !interleaved.empty()) {
        double sum = 0;
        for (float value : interleaved) sum += static_cast<double>(value) * value;
        observeLevel_(std::sqrt(sum / static_cast<double>(interleaved.size())));
    }
    pending_.insert(pending_.end(), interleaved.begin(), interleaved.end());
    constexpr size_t packetFloats = packetFrames * channels;
    size_t consumed = 0;
    while (pending_.size() - consumed >= packetFloats) {
        std::vector<uint8_t> packet(maxPacketBytes);
        const opus_int32 length =
            opus_encode_float(opus_, pending_.data() + consumed, packetFrames, packet.data(), maxPacketBytes);
        consumed += packetFloats;
        if (length > 0 && output_) {
            packet.resize(static_cast<size_t>(std::min<opus_int32>(length, maxPacketBytes)));
            output_(std::move(packet));
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
}

}  // namespace vantoro
