#pragma once

#include "platform/process/ProcessTable.h"

namespace vantoro::platform {

// The real processes of this Linux machine, read from /proc.
class LinuxProcessTable final : public ProcessTable {
public:
    std::optional<ProcessInfo> info(int32_t pid) const override;
    std::vector<int32_t> pidsOfUser(uint32_t uid) const override;

    // Boot time in microseconds since 1970 (the "btime" line of /proc/stat).
    static uint64_t bootTimeMicroseconds();
};

}  // namespace vantoro::platform
