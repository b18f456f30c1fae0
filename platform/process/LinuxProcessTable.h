#pragma once

#include "platform/process/ProcessTable.h"

namespace vantoro::platform {

// The real processes of this Linux machine, read from /proc.
class LinuxProcessTable final : public ProcessTable {
public:
    std::optional<ProcessInfo> info(int32_t pid) const override;
    std::vector<int32_t> pidsOfUser(uint32_t uid) const override;

    // What /proc/<pid>/stat alone tells (pid, parent, status and birth),
    // without the owner and program that info() reads too: enough to tell
    // whether the process of a pid and birth still runs, which callers that
    // ask often need.
    static std::optional<ProcessInfo> statEntry(int32_t pid);

    // Boot time in microseconds since 1970 (the "btime" line of /proc/stat).
    static uint64_t bootTimeMicroseconds();
    // Every process's pid, ascending.
    static std::vector<int32_t> pids();
    // The process's name as the kernel keeps it (at most 15 bytes of its
    // program's file name, cut there); nothing for a process that is gone.
    static std::optional<std::string> name(int32_t pid);
};

}  // namespace vantoro::platform
