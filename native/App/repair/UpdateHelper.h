#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantoro::UpdateHelper {

inline constexpr const char* fileName = "mac-update-helper";
inline constexpr const char* notVerifiedText =
    "Apple signing, notarization or update identity could not be verified. Your installed app is unchanged.";

// Copies the bundle's transport helper (`source`) into `attempt` as the
// update helper, owner-only (0700); its path. The copy's error passes through.
std::filesystem::path stage(const std::filesystem::path& source, const std::filesystem::path& attempt);

// All the helper sees of this process's environment: PATH=/usr/bin:/bin,
// the user's HOME and temporary directory.
std::vector<std::string> environment();

// Runs "--verify-update <plan>" and waits for it; true when it exited 0.
// Blocks: run it off the main thread. Throws std::system_error when the
// helper could not be started.
bool verify(const std::filesystem::path& helper, const std::filesystem::path& plan);

// Starts "--install-update <plan>" to outlive this process (its own
// session, streams on /dev/null) without waiting for it. Throws
// std::runtime_error when it could not be started.
void startInstaller(const std::filesystem::path& helper, const std::filesystem::path& plan);

}  // namespace vantoro::UpdateHelper
