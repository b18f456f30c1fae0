#pragma once

#include <filesystem>
#include <optional>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/StickyHostQualification.h"

namespace vantoro {

// The host's one cached sticky-window qualification: the canonical
// (sorted-key) JSON of a StickyHostQualification in
// "VantoroNativeSpacesQualification/sticky-qualification.json" under
// Application Support, kept with the durable-file rules of SecureStorage.
namespace StickyQualificationCache {

inline constexpr const char* kDirectoryName = "VantoroNativeSpacesQualification";
inline constexpr const char* kFileName = "sticky-qualification.json";

std::filesystem::path directory();

// The cached qualification when it may be used for `host`: the file is read
// with the guarded read, holds exactly the canonical form of a qualification
// that is consistent (StickyHostQualification::validate) and was measured on
// `host`. Nothing when there is no file or it fails any of these checks, so
// the caller calibrates afresh. A file the guarded read refuses (a link, not
// private, too large) or a directory that is not private is
// JournalError::unsafeStorage and stays as it is.
std::optional<StickyHostQualification> read(const NativeQualifiedStickyProvider::Host& host);

// Replaces the cached file with `qualification` (creating the private
// directory when missing); SecureStorage's errors pass on.
void write(const StickyHostQualification& qualification);

}  // namespace StickyQualificationCache
}  // namespace vantoro
