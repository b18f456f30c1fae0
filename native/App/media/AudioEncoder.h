#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "native/App/media/AudioSampleBuffer.h"

struct OpusEncoder;

namespace vantoro {

// Turns the captured system audio (32-bit float, 48 kHz, stereo; one
// interleaved buffer or two planar ones) into Opus packets of 20 ms. Input it
// cannot use is ignored and nothing is ever reported: audio is best effort.
// Used only on the capture's audio queue, so it needs no lock.
class AudioEncoder {
public:
    static constexpr int sampleRate = 48'000;
    static constexpr int channels = 2;
    static constexpr int packetFrames = 960;
    static constexpr int maxPacketBytes = 4'000;

    using Output = std::function<void(std::vector<uint8_t> packet)>;
    using LevelObserver = std::function<void(double rootMeanSquare)>;

    AudioEncoder();
    ~AudioEncoder();

    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    void setOutput(Output output) { output_ = std::move(output); }
    void setObserveLevel(LevelObserver observer) { observeLevel_ = std::move(observer); }

    // Accepts one captured sample buffer.
    void encode(const AudioSampleBuffer& buffer);
    // Takes interleaved stereo floats and encodes every whole packet.
    void samples(const std::vector<float>& interleaved);

    bool available() const { return opus_ != nullptr; }
    // Interleaved floats waiting for a whole packet.
    const std::vector<float>& pending() const { return pending_; }
    // Called when a capture ends, so a new one never starts with old samples.
    void clearPending() { pending_.clear(); }

private:
    OpusEncoder* opus_ = nullptr;
    std::vector<float> pending_;
    Output output_;
    LevelObserver observeLevel_;
};

}  // namespace vantoro
