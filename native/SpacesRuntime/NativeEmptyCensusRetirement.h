#pragma once

#include <filesystem>

namespace vantoro {

// The retirement of a desktop census journal that recorded no visit, as the
// visit journals' hold rule reads it.
namespace NativeEmptyCensusRetirement {

inline constexpr const char* kReceiptName = "desktop-census-unarmed-retirement.json";

// False when the run has no receipt (links followed). A present receipt cannot
// be judged by this build (the retirement is not part of it): it is read and
// refused with JournalError::unresolved, so the census keeps holding.
bool completed(const std::filesystem::path& directory);

}  // namespace NativeEmptyCensusRetirement
}  // namespace vantoro
