#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/encoding/JsonWriter.h"

namespace vantoro {

// The storage discipline of the audio mute journal: every file is published
// once (whole, synced with its directory) and never changed, and
// every read re-checks owner, type, mode, link count and size and that the
// file did not change while it was read. Refusals are
// AudioMuteJournalFailure (`held` or `storage`, as each operation says);
// errors of a read or write call pass on as std::system_error.
namespace AudioMuteJournalFiles {

inline constexpr size_t writeLimit = 65'536;
inline constexpr size_t recordReadLimit = 4'096;
inline constexpr size_t snapshotReadLimit = 65'536;
inline constexpr size_t episodeNameLimit = 132;
inline constexpr size_t rootNameLimit = 4'097;

// Whether a directory may be read by others (Application Support) or must
// be the user's alone (the journal's own directories).
enum class DirectoryPrivacy { notWritableByOthers, privateOnly };

// "VantoroAudioGuard" in the user's Application Support.
std::filesystem::path root();

// The process's birth (start time in microseconds); nothing when the pid is
// negative or unknown or its start time reads 0.
std::optional<uint64_t> birth(int32_t pid);
// A UUID in canonical upper-case text, exactly.
bool canonicalId(const std::string& id);
// The file name of snapshot `sequence`: three digits or more, then ".json" ("007.json").
std::string snapshotName(int64_t sequence);

// `storage` unless `directory` (not followed when a link) is a directory of
// this user with no group or other permission.
void directory(const std::filesystem::path& directory);
// The file's bytes: `held` when it cannot be opened (a link is not
// followed); `storage` unless it is this user's private regular file with one
// link, at most `limit` bytes, unchanged while read.
std::string read(const std::filesystem::path& file, size_t limit);
// The directory's entry names, sorted: `storage` unless it is a private
// directory of this user that did not change while listed; `held` once more
// than `limit` names are found.
std::vector<std::string> names(const std::filesystem::path& directory, size_t limit);
// Publishes `file` once (0600, never replacing anything): staged beside the
// journal's root, synced and moved to its name, so a writer killed at any
// step leaves it absent or whole, never empty. `storage` for more than 65,536
// bytes, a taken name, an unusable staging folder or a failed sync; a failed
// write passes on as std::system_error. A published file is never removed.
void onceBytes(const std::filesystem::path& file, std::string_view bytes);
// Syncs the directory's entries after checking it is this user's directory
// with the given privacy and that it did not change meanwhile; else `storage`.
void syncDirectory(const std::filesystem::path& directory, DirectoryPrivacy privacy);
// Same device, inode, owner, mode, links, size and change times.
bool same(const struct stat& first, const struct stat& second);
// SHA-256 as 64 lower-case hexadecimal digits.
std::string hash(std::string_view bytes);

// The canonical bytes of a record: compact, keys sorted, no final line feed.
template <typename Record>
std::string encode(const Record& record) {
    return platform::JsonWriter::canonical(record.toJson());
}
// The same canonical bytes of a record already in JSON.
inline std::string encode(const nlohmann::json& value) { return platform::JsonWriter::canonical(value); }

// Parses `bytes`, requires exactly `keys` at the top (and the nested key
// sets of a guard identity and of device records), decodes it and requires
// that re-encoding gives the same bytes; else `storage`. Parse and decode
// errors pass on: a number that is not an integer in its field's range is a
// platform::DecodingError, converted only once it is known to fit.
nlohmann::json checkedObject(std::string_view bytes, const std::set<std::string>& keys);
void requireCanonical(const std::string& encoded, std::string_view bytes);

template <typename Record>
Record decode(std::string_view bytes, const std::set<std::string>& keys) {
    Record record = Record::fromJson(checkedObject(bytes, keys));
    requireCanonical(encode(record), bytes);
    return record;
}

// Writes `record` once to `file` in its canonical bytes.
template <typename Record>
void once(const std::filesystem::path& file, const Record& record) {
    onceBytes(file, encode(record));
}

}  // namespace AudioMuteJournalFiles
}  // namespace vantoro
