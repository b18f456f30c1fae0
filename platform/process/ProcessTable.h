#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantoro::platform {

enum class ProcessStatus { running, sleeping, stopped, zombie, other };

// One process-table entry. `birth` is the start time in microseconds since
// 1970; with the pid it names the process, so a reused pid never passes for
// the original.
struct ProcessInfo {
    int32_t pid = 0;
    int32_t parentPid = 0;
    uint64_t birth = 0;
    ProcessStatus status = ProcessStatus::other;
    uint32_t realUid = 0;
    uint32_t effectiveUid = 0;
    std::string executablePath;

    bool operator==(const ProcessInfo&) const = default;
};

// The answer of the BSD process-entry query for one pid (the Mac's
// kern.proc.pid): the call's status (0 when the table answered), how many
// bytes of entry it returned (a full entry for a process it knows, none for
// one it does not) and the pid the entry names.
struct ProcessEntryQuery {
    int32_t status = 0;
    int64_t bytes = 0;
    int32_t entryPid = 0;

    bool operator==(const ProcessEntryQuery&) const = default;
};

// The size of one full process entry.
inline constexpr int64_t kProcessEntryBytes = 648;

// Pids above this are simulated processes of the simulated Mac; Linux never
// hands them out.
inline constexpr int32_t kLargestLinuxPid = 4'194'304;

class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    virtual std::optional<ProcessInfo> info(int32_t pid) const = 0;
    // Pids of the processes whose real user id is `uid`, ascending.
    virtual std::vector<int32_t> pidsOfUser(uint32_t uid) const = 0;

    // A process is alive while it has an entry that is not a zombie.
    bool isAlive(int32_t pid) const;
    // The start time in microseconds, 0 when the process is unknown.
    uint64_t birth(int32_t pid) const;
    // The process-entry query: a process with an entry (a zombie included)
    // answers a full entry naming its pid, an unknown one no bytes.
    ProcessEntryQuery bsdInfoQuery(int32_t pid) const;

    // The table of this machine: real processes from /proc, simulated ones
    // from the simulated Mac.
    static ProcessTable& current();
    static void setCurrent(ProcessTable* table);
};

}  // namespace vantoro::platform
