#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/encoding/JsonFields.h"

namespace vantoro {

// The checks every review and retirement applies to a reviewer's source
// manifest ("release-source.json": realm, version and the SHA-256 of each
// source file), beside the rules of its own.
namespace SourceManifest {

inline constexpr size_t kSizeLimit = 200'000;
inline constexpr size_t kMaxFiles = 512;
inline constexpr const char* kRealm = "vantoro-mac-v1";
inline constexpr const char* kSourceExtension = ".cpp";

// The sources the reviews and retirements require by path (without their
// extension). These files keep their paths; the built manifest must list each.
namespace Pinned {
inline constexpr std::string_view main = "native/App/main";
inline constexpr std::string_view journal = "native/SpacesRuntime/Journal";
inline constexpr std::string_view writerLock = "native/SpacesRuntime/SpaceWriterLock";
inline constexpr std::string_view teardownJournal = "native/SpacesRuntime/NativeFullscreenTeardownJournal";
inline constexpr std::string_view automaticRetirement = "native/SpacesRuntime/NativeFullscreenAutomaticRetirement";
inline constexpr std::string_view ownerAbsence = "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence";
inline constexpr std::string_view ownedDisplayPreparation = "native/SpacesRuntime/NativeOwnedDisplayPreparation";
inline constexpr std::string_view ownedDisplayObservedRetirement = "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement";
inline constexpr std::string_view normalizationReview = "native/SpacesRuntime/NativeFullscreenNormalizationReview";
inline constexpr std::string_view sourceEndedReview = "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview";
inline constexpr std::string_view splitReview = "native/SpacesRuntime/NativeFullscreenSplitRetirementReview";
}  // namespace Pinned

inline constexpr std::array<std::string_view, 11> kPinnedSources = {
    Pinned::main,           Pinned::journal,      Pinned::writerLock,
    Pinned::teardownJournal, Pinned::automaticRetirement, Pinned::ownerAbsence,
    Pinned::ownedDisplayPreparation, Pinned::ownedDisplayObservedRetirement, Pinned::normalizationReview,
    Pinned::sourceEndedReview, Pinned::splitReview};

// Requires (else JournalError::invalidProof) at most 200,000 bytes, a JSON
// object (a parse failure is the parser's platform::DecodingError), "realm"
// "vantoro-mac-v1", "files" an object of 1 to 512 lower-case hexadecimal
// SHA-256 values with an entry for each of `requiredSources` (paths without
// their source extension), tested in order. Returns the parsed manifest.
platform::JsonFields::Json validate(std::string_view bytes, std::initializer_list<std::string_view> requiredSources);
// The same rules for a list a caller keeps, such as a review's policy.
platform::JsonFields::Json validate(std::string_view bytes, std::span<const std::string_view> requiredSources);

// The looser rule of the retirements that record a manifest without judging
// its files: a JSON object whose "realm" is "vantoro-mac-v1" and whose "files"
// is an object of strings (possibly empty; paths and values not examined).
bool hasRealmAndStringFiles(const platform::JsonFields::Json& manifest);

// The manifest's "version", the empty string when missing or not a string.
std::string version(const platform::JsonFields::Json& manifest);

}  // namespace SourceManifest
}  // namespace vantoro
