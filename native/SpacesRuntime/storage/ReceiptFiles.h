#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "platform/encoding/JsonFields.h"

namespace vantoro {

// Small steps the receipt readers of the reviews and retirements share.
namespace ReceiptFiles {

// The largest receipt, journal or pinned file a review or retirement reads.
inline constexpr size_t kReadLimit = 500'000;

// Compact JSON with keys sorted at every level: the form of every receipt and pin.
std::string encode(const platform::JsonFields::OrderedJson& value);
// SHA-256 as 64 lower-case hexadecimal digits.
std::string hash(std::string_view bytes);
// Creates the receipt `file` once with the canonical encoding of `value`.
// More than 500,000 bytes is JournalError::bound before anything exists; the
// bytes are then published whole through SecureStorage::createOnce (mode
// 0600, staged outside the run directory, never replacing a name). An
// existing name, a link there or a missing directory is recoveryOnly; a
// failed write or sync durability. The parent directory must exist.
void write(const platform::JsonFields::OrderedJson& value, const std::filesystem::path& file);
// The guarded read: the whole file, opened without following a link, a
// private regular file of this user with one link and at most 500,000 bytes.
// A missing file is JournalError::unsafeStorage like any other refusal; a
// failed or overlong read is JournalError::bound.
std::string read(const std::filesystem::path& file);
// A source manifest an operator names by path: exactly the guarded read, so a
// copy with group or other permission bits is refused like any receipt.
std::string readManifest(const std::filesystem::path& file);
// The strict read: the guarded read, and a file that changed while it was
// read is JournalError::unresolved.
std::string readStable(const std::filesystem::path& file);
// This machine's UUID in upper case, as receipts record it;
// JournalError::unqualified when it cannot be read or is all zeros.
std::string hostUUID();

// Whether something exists at `path`, following links (a dangling link counts
// as absent); JournalError::unsafeStorage when it cannot be examined.
bool existsFollowingLinks(const std::filesystem::path& path);

// Whether `path`, made absolute and standardized, is where it leads with every
// symbolic link resolved: no component of it is a link. A path that cannot be
// resolved (it does not exist) is not.
bool reachedWithoutLinks(const std::filesystem::path& path);
// The names of the entries of `directory`, hidden ones included; a listing
// failure throws std::filesystem::filesystem_error.
std::set<std::string> entryNames(const std::filesystem::path& directory);

// Parses `bytes` (a malformed document is a platform::DecodingError) and requires a JSON
// object whose keys are exactly `keys` (JournalError::invalidProof otherwise).
platform::JsonFields::Json objectWithKeys(std::string_view bytes, std::initializer_list<std::string_view> keys);
// Whether `object` is a JSON object whose keys are exactly `keys`.
bool hasExactKeys(const platform::JsonFields::Json& object, std::initializer_list<std::string_view> keys);

}  // namespace ReceiptFiles
}  // namespace vantoro
