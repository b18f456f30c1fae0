#include "platform/process/ProcessTable.h"

namespace vantoro::platform {
// ProcessTable::current() and ProcessTable::setCurrent() live beside the
// machine's table they default to (MachineProcessTable.cpp).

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

}  // namespace vantoro::platform
