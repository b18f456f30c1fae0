#pragma once

#include <cstdio>
#include <string>

namespace vantoro::testing {

// Whether a process named like the application or the transport helper runs
// anywhere on this machine, as the retirements' single-instance check sees
// it: such a process (another checkout's tests, say) makes the check refuse,
// so a test that needs the check to pass cannot run while it lives.
inline bool foreignNativeProcessRuns() {
    for (const char* name : {"VantoroMac", "mac-transport"}) {
        const std::string command = std::string("/usr/bin/pgrep -x ") + name;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return true;
        char line[64];
        const bool listed = std::fgets(line, sizeof line, pipe) != nullptr;
        ::pclose(pipe);
        if (listed) return true;
    }
    return false;
}

}  // namespace vantoro::testing
