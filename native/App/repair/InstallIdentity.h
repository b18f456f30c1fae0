#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/UserDefaults.h"

namespace vantoro::InstallIdentity {

// The marker of the bundle that last ran.
inline constexpr const char* markerKey = "vantoro.install-marker.v1";
// When the previous process began handing over to a new one (seconds since 1970).
inline constexpr const char* handoverKey = "vantoro.update-install.v1";
// Whether access was on at that moment.
inline constexpr const char* resumeAccessKey = "vantoro.update-resume-access.v1";
// A handover older than this no longer resumes access.
inline constexpr double handoverWindowSeconds = 3600;

// "<inode>:<birth seconds>" of the bundle directory (birth 0 where the file
// system keeps none); nothing when its attributes cannot be read. A
// replaced bundle gets a new marker only when its directory is a new one:
// Linux hands a freed inode out again at once, so a replacement is made
// beside the old bundle before the old one goes.
std::optional<std::string> marker(const std::filesystem::path& bundle);

// Consumes the two handover keys and stores `current` (when there is one);
// true only for a bundle other than the one that last ran, started within
// the hour after a handover that asked for access to resume.
bool check(const std::optional<std::string>& current, platform::UserDefaults& defaults, double nowSeconds);

}  // namespace vantoro::InstallIdentity
