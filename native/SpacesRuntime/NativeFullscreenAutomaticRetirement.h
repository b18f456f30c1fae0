#pragma once

#include <filesystem>
#include <string_view>

namespace vantoro {

// The pending files of the automatic teardown retirement, which an owned-display
// run directory may hold besides its journals. (The receipt itself is judged
// through RunRetirementReceipts.)
namespace NativeFullscreenAutomaticRetirement {

inline constexpr std::string_view kPendingPrefix = ".automatic-retirement-pending-";

// A pending file's name: the prefix followed by a UUID.
bool isPendingName(std::string_view name);
// Reads every pending file of `directory` with the strict receipt read; its
// error is thrown, the bytes are dropped. A listing error passes through.
void validatePendingFiles(const std::filesystem::path& directory);

}  // namespace NativeFullscreenAutomaticRetirement
}  // namespace vantoro
