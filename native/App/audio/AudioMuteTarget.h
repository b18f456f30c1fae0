#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantoro {

// One output device to hold muted: the audio hardware's device id and the
// device's UID. The UID is re-read around every access, so an id that was
// handed to another device is never written.
struct AudioMuteTarget {
    uint32_t id = 0;
    std::string uid;

    bool operator==(const AudioMuteTarget&) const = default;
    // By id, then by UID in plain byte order: the order of every stored list.
    std::strong_ordering operator<=>(const AudioMuteTarget& other) const;

    // The longest UID accepted, in UTF-8 bytes.
    static constexpr size_t maximumUIDBytes = 1024;
    // A UID of 1 to 1,024 bytes.
    static bool usableUID(const std::string& uid);
};

void to_json(nlohmann::json& json, const AudioMuteTarget& target);
// An id that is not an unsigned 32-bit integer throws platform::DecodingError.
void from_json(const nlohmann::json& json, AudioMuteTarget& target);

}  // namespace vantoro

template <>
struct std::hash<vantoro::AudioMuteTarget> {
    size_t operator()(const vantoro::AudioMuteTarget& target) const noexcept;
};
