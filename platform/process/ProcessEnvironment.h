#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/files/Directories.h"

namespace vantoro::platform {

// Another process's environment as it was given at its start
// (/proc/PID/environ: whatever the process changed in its own environment
// since is not there), with the folder it works in, from which a relative
// path it takes from its environment is read.
class ProcessEnvironment {
public:
    // Nothing when either cannot be read: the process is gone, has ended (a
    // zombie keeps neither), or belongs to a user this process may not inspect.
    static std::optional<ProcessEnvironment> of(int32_t pid);

    std::optional<std::string> variable(const char* name) const;
    // The variables as the platform's folder functions read them, valid while
    // this environment lives.
    Directories::EnvironmentLookup lookup() const;
    const std::filesystem::path& workingDirectory() const { return workingDirectory_; }

private:
    std::map<std::string, std::string, std::less<>> variables_;
    std::filesystem::path workingDirectory_;
};

}  // namespace vantoro::platform
