#pragma once

#include <filesystem>

namespace vantoro::UpdateStaging {

// "com.vantoro.brasko.preview/updates" in the user's Caches: one work
// directory per install attempt, none ever removed by the application.
std::filesystem::path root();

// Creates the root (with its parents, 0700) and in it a new work directory
// (0700) named by a fresh upper-case UUID; its path. Throws
// std::filesystem::filesystem_error when either cannot be made.
std::filesystem::path createAttempt();

}  // namespace vantoro::UpdateStaging
