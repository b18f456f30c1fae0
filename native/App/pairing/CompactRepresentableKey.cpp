#include "native/App/pairing/CompactRepresentableKey.h"

#include <algorithm>
#include <array>

namespace vantoro::CompactRepresentableKey {
namespace {

// (p - 1) / 2 of the P-256 field prime p, big-endian: Y is the smaller of Y
// and p - Y exactly when it is at most this.
constexpr std::array<uint8_t, 32> kHalfPrime{0x7f, 0xff, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7f, 0xff,
                                             0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

}  // namespace

bool admitsCompactRepresentation(const platform::P256PublicKey& key) {
    const std::vector<uint8_t> point = key.x963Representation();
    const auto y = point.begin() + 33;
    return !std::lexicographical_compare(kHalfPrime.begin(), kHalfPrime.end(), y, point.end());
}

platform::P256SigningKey generate() {
    while (true) {
        platform::P256SigningKey key = platform::P256SigningKey::generate();
        if (admitsCompactRepresentation(key.publicKey())) return key;
    }
}

}  // namespace vantoro::CompactRepresentableKey
