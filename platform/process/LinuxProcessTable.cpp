#include "platform/process/LinuxProcessTable.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/process/KernelFile.h"

namespace vantoro::platform {
namespace {

// The fields of a /proc/<pid>/stat line after the command name, split at spaces.
std::vector<std::string_view> fieldsAfterName(std::string_view line) {
    std::vector<std::string_view> fields;
    // The command name may hold spaces and parentheses; fields resume after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string_view::npos) return fields;
    line.remove_prefix(close + 1);
    while (!line.empty()) {
        const auto start = line.find_first_not_of(" \n");
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const auto end = std::min(line.find_first_of(" \n"), line.size());
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return fields;
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

ProcessStatus statusFromState(char state) {
    switch (state) {
        case 'R': return ProcessStatus::running;
        case 'S':
        case 'D':
        case 'I': return ProcessStatus::sleeping;
        case 'T':
        case 't': return ProcessStatus::stopped;
        case 'Z':
        case 'X': return ProcessStatus::zombie;
        default: return ProcessStatus::other;
    }
}

// The "Uid:" line of /proc/<pid>/status: real, effective, saved, filesystem.
bool readUids(int32_t pid, uint32_t& real, uint32_t& effective) {
    auto status = KernelFile::read("/proc/" + std::to_string(pid) + "/status");
    if (!status) return false;
    std::istringstream lines(*status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            uint64_t r = 0, e = 0;
            if (!(fields >> r >> e)) return false;
            real = static_cast<uint32_t>(r);
            effective = static_cast<uint32_t>(e);
            return true;
        }
    }
    return false;
}

}  // namespace

uint64_t LinuxProcessTable::bootTimeMicroseconds() {
    // The boot time never changes while the machine runs, and the kernel
    // writes the whole of /proc/stat (every interrupt counter of every CPU)
    // for each read: every process birth would pay for that. A failed read is
    // not kept, so the next call asks again.
    static std::atomic<uint64_t> known{0};
    if (const uint64_t cached = known.load(std::memory_order_relaxed)) return cached;
    auto stat = KernelFile::read("/proc/stat");
    if (!stat) return 0;
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) == 0) {
            const uint64_t boot = std::strtoull(line.c_str() + 6, nullptr, 10) * 1'000'000ULL;
            known.store(boot, std::memory_order_relaxed);
            return boot;
        }
    }
    return 0;
}

std::optional<ProcessInfo> LinuxProcessTable::statEntry(int32_t pid) {
    if (pid <= 0 || pid > kLargestLinuxPid) return std::nullopt;
    const auto stat = KernelFile::read("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // From field 3 on: the state, the parent (4) ... the start time in clock ticks (22).
    const auto fields = fieldsAfterName(*stat);
    int64_t parent = 0;
    uint64_t startTicks = 0;
    if (fields.size() < 20 || !parseNumber(fields[1], parent) || !parseNumber(fields[19], startTicks)) return std::nullopt;
    const std::string_view state = fields[0];

    ProcessInfo info;
    info.pid = pid;
    info.parentPid = static_cast<int32_t>(parent);
    info.status = statusFromState(state[0]);
    const auto ticksPerSecond = static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    info.birth = bootTimeMicroseconds() + startTicks * 1'000'000ULL / ticksPerSecond;
    return info;
}

std::optional<ProcessInfo> LinuxProcessTable::info(int32_t pid) const {
    auto info = statEntry(pid);
    if (!info || !readUids(pid, info->realUid, info->effectiveUid)) return std::nullopt;
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error) info->executablePath = exe.string();
    return info;
}

std::vector<int32_t> LinuxProcessTable::pidsOfUser(uint32_t uid) const {
    auto found = pids();
    std::erase_if(found, [uid](int32_t pid) {
        uint32_t real = 0, effective = 0;
        return !readUids(pid, real, effective) || real != uid;
    });
    return found;
}

std::vector<int32_t> LinuxProcessTable::pids() {
    std::vector<int32_t> pids;
    DIR* dir = opendir("/proc");
    if (!dir) return pids;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && pid > 0) pids.push_back(static_cast<int32_t>(pid));
    }
    closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<std::string> LinuxProcessTable::name(int32_t pid) {
    auto stat = KernelFile::read("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // "PID (NAME) STATE ...": the name may hold spaces and parentheses itself.
    const auto open = stat->find('(');
    const auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    return stat->substr(open + 1, close - open - 1);
}

}  // namespace vantoro::platform
