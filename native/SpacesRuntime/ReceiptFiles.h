#pragma once

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/JsonFields.h"

namespace vantoro {

// Small steps the receipt readers of the reviews and retirements share.
namespace ReceiptFiles {

// Whether something exists at `path`, following links (a dangling link counts
// as absent); JournalError::unsafeStorage when it cannot be examined.
bool existsFollowingLinks(const std::filesystem::path& path);

// Refuses a present receipt whose reader this build does not have: the run
// stays held (JournalError::unresolved) rather than counting as not retired.
[[noreturn]] void refuseUnjudged();
// For a receipt this build cannot judge: returns when nothing exists at
// `receipt` (links followed); otherwise reads it with the guarded read (its
// error is thrown) and refuses it as `refuseUnjudged` does.
void refuseIfPresent(const std::filesystem::path& receipt);

// For receipts named by a prefix that this build cannot judge: returns when no
// entry of `directory` starts with `prefix`, and refuses as `refuseUnjudged`
// does otherwise. A listing error passes through.
void refuseAnyPrefixed(const std::filesystem::path& directory, std::string_view prefix);

// Whether `path`, made absolute and standardized, is where it leads with every
// symbolic link resolved: no component of it is a link. A path that cannot be
// resolved (it does not exist) is not.
bool reachedWithoutLinks(const std::filesystem::path& path);
// The names of the entries of `directory`, hidden ones included; a listing
// failure throws std::filesystem::filesystem_error.
std::set<std::string> entryNames(const std::filesystem::path& directory);

// Parses `bytes` (a malformed document is a DecodingError) and requires a JSON
// object whose keys are exactly `keys` (JournalError::invalidProof otherwise).
JsonFields::Json objectWithKeys(std::string_view bytes, std::initializer_list<std::string_view> keys);
// Whether `object` is a JSON object whose keys are exactly `keys`.
bool hasExactKeys(const JsonFields::Json& object, std::initializer_list<std::string_view> keys);

}  // namespace ReceiptFiles
}  // namespace vantoro
