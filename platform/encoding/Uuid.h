#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantoro::platform {

class RandomSource;

// A 128-bit UUID. Its text is always the canonical 36-character form with
// upper-case hexadecimal digits; either case is accepted when parsing.
struct Uuid {
    std::array<uint8_t, 16> bytes{};

    // A new random (version 4) UUID from RandomSource::current().
    static Uuid random();
    // A new random (version 4) UUID from `source`; nonces that protect
    // something pass SecureRandom::shared().
    static Uuid random(RandomSource& source);
    // Exactly 8-4-4-4-12 hexadecimal digits; nothing otherwise.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;
    bool isNil() const;

    auto operator<=>(const Uuid&) const = default;
};

}  // namespace vantoro::platform

template <>
struct std::hash<vantoro::platform::Uuid> {
    size_t operator()(const vantoro::platform::Uuid& uuid) const noexcept;
};
