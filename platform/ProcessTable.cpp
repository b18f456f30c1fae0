#include "platform/ProcessTable.h"

#include "platform/MachineProcessTable.h"

namespace vantoro::platform {
namespace {
ProcessTable* installedTable = nullptr;
}

bool ProcessTable::isAlive(int32_t pid) const {
    auto entry = info(pid);
    return entry && entry->status != ProcessStatus::zombie;
}

uint64_t ProcessTable::birth(int32_t pid) const {
    auto entry = info(pid);
    return entry ? entry->birth : 0;
}

ProcessEntryQuery ProcessTable::bsdInfoQuery(int32_t pid) const {
    if (pid < 1 || !info(pid)) return ProcessEntryQuery{};
    return ProcessEntryQuery{0, kProcessEntryBytes, pid};
}

ProcessTable& ProcessTable::current() {
    static MachineProcessTable machineTable;
    return installedTable ? *installedTable : machineTable;
}

void ProcessTable::setCurrent(ProcessTable* table) { installedTable = table; }

}  // namespace vantoro::platform
