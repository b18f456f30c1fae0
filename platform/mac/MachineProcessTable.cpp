#include "platform/mac/MachineProcessTable.h"

#include <unistd.h>

#include <algorithm>

#include "platform/machine/JsonEnum.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform {
namespace {
ProcessTable* installedTable = nullptr;
}

ProcessTable& ProcessTable::current() {
    static MachineProcessTable machineTable;
    return installedTable ? *installedTable : machineTable;
}

void ProcessTable::setCurrent(ProcessTable* table) { installedTable = table; }

namespace {

constexpr sim::EnumNames<ProcessStatus, 5> kStatusNames{{{ProcessStatus::running, "running"},
                                                         {ProcessStatus::sleeping, "sleeping"},
                                                         {ProcessStatus::stopped, "stopped"},
                                                         {ProcessStatus::zombie, "zombie"},
                                                         {ProcessStatus::other, "other"}}};

ProcessInfo simulatedEntry(const sim::RunningApp& app) {
    ProcessInfo info;
    info.pid = app.pid;
    info.parentPid = 1;
    info.birth = app.birth;
    info.status = app.frontmost ? ProcessStatus::running : ProcessStatus::sleeping;
    info.realUid = getuid();
    info.effectiveUid = getuid();
    info.executablePath = app.executablePath;
    return info;
}

std::optional<ProcessInfo> patched(ProcessInfo info, const nlohmann::json& fields) {
    if (fields.is_null()) return std::nullopt;
    if (!fields.is_object()) {
        throw sim::SimError(sim::SimError::Case::invalid, "a processInfo rule returns null or an object of fields");
    }
    try {
        info.birth = fields.value("birth", info.birth);
        info.parentPid = fields.value("parentPid", info.parentPid);
        info.realUid = fields.value("realUid", info.realUid);
        info.effectiveUid = fields.value("effectiveUid", info.effectiveUid);
        info.executablePath = fields.value("executablePath", info.executablePath);
        if (fields.contains("status")) info.status = sim::enumFromName(fields["status"], kStatusNames, "process status");
    } catch (const nlohmann::json::exception& error) {
        throw sim::SimError(sim::SimError::Case::invalid, std::string("processInfo rule: ") + error.what());
    }
    return info;
}

}  // namespace

std::optional<ProcessInfo> MachineProcessTable::info(int32_t pid) const {
    if (pid <= kLargestLinuxPid) return linux_.info(pid);
    const auto call = sim::SimulatedMac::open().call("processInfo");
    if (call.fault && call.fault->effect == sim::FaultEffect::fail) return std::nullopt;
    const sim::RunningApp* app = call.state->app(pid);
    if (!app) return std::nullopt;
    auto entry = simulatedEntry(*app);
    if (call.fault && call.fault->effect == sim::FaultEffect::returnValue) return patched(entry, call.fault->value);
    return entry;
}

std::vector<int32_t> MachineProcessTable::pidsOfUser(uint32_t uid) const {
    auto pids = linux_.pidsOfUser(uid);
    if (uid != getuid()) return pids;
    // Simulated pids are all above the Linux ones, so appending keeps the list ascending.
    auto state = sim::SimulatedMac::open().read();
    std::vector<int32_t> simulated;
    for (const auto& app : state.apps) simulated.push_back(app.pid);
    std::sort(simulated.begin(), simulated.end());
    pids.insert(pids.end(), simulated.begin(), simulated.end());
    return pids;
}

}  // namespace vantoro::platform
