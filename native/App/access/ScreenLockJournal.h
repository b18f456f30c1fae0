#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace vantoro {

// The local record of the Mac's screen locks, unlocks and display changes:
// JSON Lines with sorted keys, each stamped with "at" (milliseconds since
// 1970), in "VantoroScreenLock/events.jsonl" of Application Support, with
// one older generation "events.1.jsonl". The directory is the owner's only
// (0700) and the files are 0600; no link is followed, so a link planted in
// the journal's place is never written through. Writing is best effort:
// every failure leaves the event out and reaches no one.
namespace ScreenLockJournal {

inline constexpr const char* directoryName = "VantoroScreenLock";
inline constexpr const char* fileName = "events.jsonl";
inline constexpr const char* rotatedName = "events.1.jsonl";
inline constexpr int64_t maxBytes = 262'144;

// The journal's directory; nothing without an Application Support directory.
std::optional<std::filesystem::path> directory();
// Appends `event` with "at"; a file larger than `limit` first becomes the older generation.
void append(const nlohmann::ordered_json& event, const std::optional<std::filesystem::path>& directory, int64_t limit = maxBytes);

}  // namespace ScreenLockJournal
}  // namespace vantoro
