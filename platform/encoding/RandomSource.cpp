#include "platform/encoding/RandomSource.h"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace vantoro::platform {
namespace {
RandomSource* installedSource = nullptr;
}

std::vector<uint8_t> RandomSource::bytes(size_t count) {
    std::vector<uint8_t> out(count);
    fill(out.data(), count);
    return out;
}

uint64_t RandomSource::next64() {
    uint8_t raw[8];
    fill(raw, sizeof raw);
    uint64_t value = 0;
    for (uint8_t byte : raw) value = (value << 8) | byte;
    return value;
}

RandomSource& RandomSource::current() { return installedSource ? *installedSource : SecureRandom::shared(); }

void RandomSource::setCurrent(RandomSource* source) { installedSource = source; }

void SecureRandom::fill(uint8_t* bytes, size_t count) {
    if (count > static_cast<size_t>(INT_MAX) || RAND_bytes(bytes, static_cast<int>(count)) != 1) {
        throw std::runtime_error("The system random generator failed.");
    }
}

SecureRandom& SecureRandom::shared() {
    static SecureRandom source;
    return source;
}

void SeededRandom::fill(uint8_t* bytes, size_t count) {
    for (size_t index = 0; index < count; index += 8) {
        state_ += 0x9E3779B97F4A7C15ULL;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        for (size_t byte = 0; byte < 8 && index + byte < count; ++byte) bytes[index + byte] = static_cast<uint8_t>(z >> (56 - 8 * byte));
    }
}

}  // namespace vantoro::platform
