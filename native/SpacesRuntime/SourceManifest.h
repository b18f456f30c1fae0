#pragma once

#include <initializer_list>
#include <string_view>

#include "native/SpacesRuntime/JsonFields.h"

namespace vantoro {

// The checks every review and retirement applies to a reviewer's source
// manifest ("release-source.json": realm, version and the SHA-256 of each
// source file), beside the rules of its own.
namespace SourceManifest {

inline constexpr size_t kSizeLimit = 200'000;
inline constexpr size_t kMaxFiles = 512;
inline constexpr const char* kRealm = "vantoro-mac-v1";
inline constexpr const char* kSourceExtension = ".cpp";

// Requires (else JournalError::invalidProof) at most 200,000 bytes, a JSON
// object (a parse failure is the parser's DecodingError), "realm"
// "vantoro-mac-v1", "files" an object of 1 to 512 lower-case hexadecimal
// SHA-256 values with an entry for each of `requiredSources` (paths without
// their source extension), tested in order. Returns the parsed manifest.
JsonFields::Json validate(std::string_view bytes, std::initializer_list<std::string_view> requiredSources);

// The looser rule of the retirements that record a manifest without judging
// its files: a JSON object whose "realm" is "vantoro-mac-v1" and whose "files"
// is an object of strings (possibly empty; paths and values not examined).
bool hasRealmAndStringFiles(const JsonFields::Json& manifest);

// The manifest's "version", the empty string when missing or not a string.
std::string version(const JsonFields::Json& manifest);

}  // namespace SourceManifest
}  // namespace vantoro
