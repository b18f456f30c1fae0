#pragma once

#include <filesystem>

namespace vantoro {

// The retirement of a desktop census that never returned, as the visit
// journals' hold rule reads it.
namespace NativeCensusReturnRetirement {

inline constexpr const char* kReceiptName = "desktop-census-return-observed-retirement.json";

// False when the run has no receipt (links followed). A present receipt cannot
// be judged by this build (the retirement is not part of it): it is read and
// refused with JournalError::unresolved, so the census keeps holding.
bool completed(const std::filesystem::path& directory);

}  // namespace NativeCensusReturnRetirement
}  // namespace vantoro
