#include "platform/sim/SoundFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/machine/SimError.h"

namespace vantoro::sim {
namespace {

constexpr uint16_t kIntegerPCM = 1;
constexpr uint16_t kFloatPCM = 3;

SimError notPlayable(const std::filesystem::path& path, const std::string& why) {
    return SimError(SimError::Case::invalid, path.string() + " is not a playable sound: " + why);
}

uint32_t little32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int index = 3; index >= 0; --index) value = (value << 8) | static_cast<uint8_t>(bytes[at + index]);
    return value;
}

uint16_t little16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

struct Format {
    uint16_t encoding = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
};

std::vector<float> decode(const std::string& data, const Format& format) {
    std::vector<float> samples;
    if (format.encoding == kIntegerPCM) {
        samples.reserve(data.size() / 2);
        for (size_t at = 0; at + 2 <= data.size(); at += 2) {
            samples.push_back(static_cast<float>(static_cast<int16_t>(little16(data, at))) / 32768.0f);
        }
    } else {
        samples.reserve(data.size() / 4);
        for (size_t at = 0; at + 4 <= data.size(); at += 4) {
            const uint32_t bits = little32(data, at);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            samples.push_back(std::isfinite(value) ? value : 0.0f);
        }
    }
    // A trailing partial frame is no sound.
    samples.resize(samples.size() - samples.size() % format.channels);
    return samples;
}

}  // namespace

float SoundFile::at(double seconds, int32_t channel) const {
    if (channels < 1 || seconds < 0) return 0;
    const auto frame = static_cast<int64_t>(seconds * sampleRate);
    if (frame >= frames()) return 0;
    return samples[static_cast<size_t>(frame * channels + std::min(channel, channels - 1))];
}

SoundFile SoundFile::read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SimError(SimError::Case::notFound, path.string() + " cannot be opened");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        throw notPlayable(path, "no RIFF WAVE header");
    }
    std::optional<Format> format;
    std::optional<std::string> data;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = little32(bytes, at + 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body) throw notPlayable(path, "the " + id + " chunk runs past the end");
        if (id == "fmt " && size >= 16) {
            format =
                Format{little16(bytes, body), little16(bytes, body + 2), little32(bytes, body + 4), little16(bytes, body + 14)};
        } else if (id == "data") {
            data = bytes.substr(body, size);
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1);
    }
    if (!format || !data) throw notPlayable(path, "no format or no data chunk");
    const bool integer16 = format->encoding == kIntegerPCM && format->bits == 16;
    const bool float32 = format->encoding == kFloatPCM && format->bits == 32;
    if (!integer16 && !float32) throw notPlayable(path, "only 16-bit integer and 32-bit float PCM are played");
    if (format->channels < 1 || format->sampleRate < 1) throw notPlayable(path, "no channels or no sample rate");
    SoundFile sound;
    sound.sampleRate = format->sampleRate;
    sound.channels = format->channels;
    sound.samples = decode(*data, *format);
    return sound;
}

std::shared_ptr<const SoundFile> SoundFile::cached(const std::filesystem::path& path) {
    static std::mutex lock;
    static std::map<std::filesystem::path, std::shared_ptr<const SoundFile>> known;
    std::lock_guard guard(lock);
    if (const auto found = known.find(path); found != known.end()) return found->second;
    std::shared_ptr<const SoundFile> sound;
    try {
        sound = std::make_shared<const SoundFile>(read(path));
    } catch (const SimError&) {
        return nullptr;
    }
    known.emplace(path, sound);
    return sound;
}

}  // namespace vantoro::sim
