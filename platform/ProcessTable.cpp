#include "platform/ProcessTable.h"

#include "platform/LinuxProcessTable.h"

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

ProcessTable& ProcessTable::current() {
    static LinuxProcessTable linuxTable;
    return installedTable ? *installedTable : linuxTable;
}

void ProcessTable::setCurrent(ProcessTable* table) { installedTable = table; }

}  // namespace vantoro::platform
