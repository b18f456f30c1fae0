#pragma once

#include "platform/process/LinuxProcessTable.h"
#include "platform/process/ProcessTable.h"

namespace vantoro::platform {

// The process table of this machine as callers see it: real processes from
// /proc, and the simulated Mac's processes (pids above kLargestLinuxPid) from
// the simulated Mac named by the environment. A simulated process has parent
// pid 1, belongs to the current user, runs its app's executable path, and is
// running while frontmost, else sleeping. An ended one has no entry.
//
// Each lookup of a simulated pid is one call of the simulated operation
// "processInfo": a "fail" rule makes the entry missing, a "return" rule
// answers its value (null for no entry, or an object whose fields "birth",
// "status", "parentPid", "realUid", "effectiveUid", "executablePath" replace
// the simulated ones), a "mutate" rule changes the machine first.
class MachineProcessTable final : public ProcessTable {
public:
    std::optional<ProcessInfo> info(int32_t pid) const override;
    std::vector<int32_t> pidsOfUser(uint32_t uid) const override;

private:
    LinuxProcessTable linux_;
};

}  // namespace vantoro::platform
