#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {

// The file rules of the CapCut refresh journal, shared by its writer, its
// readers and its reviews. Directories are 0700 and files 0600, owned by this
// user with one link, never reached through a link; files are created once
// and never replaced, removed or repaired. Every refusal is a
// CapCutRefreshFailure: `storage` for what is not as written, `held` for a
// file that cannot be opened at all (missing, or a link in its place).
namespace CapCutJournalFiles {

// The largest record the journal writes or reads.
inline constexpr size_t kRecordLimit = 16'384;
// The largest file hashed or read as outside bytes (a Spaces ledger, a
// retirement or failure file).
inline constexpr size_t kPinnedLimit = 500'000;

// A directory (not a link) of this user without group or other bits; `storage` otherwise.
void privateDirectory(const std::filesystem::path& directory);
// Creates `directory` (0700, without intermediate directories) when it does
// not exist, then requires it private; `storage` when it cannot be examined,
// a creation error as std::system_error.
void createDirectory(const std::filesystem::path& directory);

// Publishes `bytes` once as `file`: its directory must be private; the name
// must be free (an existing file or link is `storage`, never replaced); the
// file appears whole (0600, synced with its directory) or not at all.
// Records over kRecordLimit bytes are `storage` before anything is written.
// `checkpoint` is called before each step of the write (tests only).
void writeBytes(const std::filesystem::path& file, std::string_view bytes, const SecureStorage::Checkpoint& checkpoint = {});

// The bytes of a private regular file of 1 to `limit` bytes: `held` when it
// cannot be opened (missing, or a link), `storage` when it is not a private
// regular file of one link within the size or changes size while read.
std::string boundedBytes(const std::filesystem::path& file, size_t limit = kPinnedLimit);

// A canonical upper-case UUID string, as refresh and Spaces run directories are named.
bool canonicalId(const std::string& text);

// SHA-256 of `bytes` as 64 lower-case hex digits.
std::string sha(std::string_view bytes);

// The canonical form of a record: compact, keys sorted at every level.
template <typename Record>
std::string encode(const Record& record) {
    return platform::JsonWriter::canonical(platform::JsonRecord::write(record));
}

template <typename Record>
void write(const Record& record, const std::filesystem::path& file, const SecureStorage::Checkpoint& checkpoint = {}) {
    writeBytes(file, encode(record), checkpoint);
}

// One record of at most kRecordLimit bytes, read as boundedBytes reads; keys
// the record does not have are ignored, a missing key or a value of another
// type is platform::DecodingError.
template <typename Record>
Record read(const std::filesystem::path& file) {
    return platform::JsonRecord::read<Record>(platform::JsonFields::parse(boundedBytes(file, kRecordLimit)));
}

}  // namespace CapCutJournalFiles
}  // namespace vantoro
