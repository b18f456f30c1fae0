#include "platform/process/LinuxProcessTable.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantoro::platform {
namespace {

std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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
    auto status = readSmallFile("/proc/" + std::to_string(pid) + "/status");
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
    auto stat = readSmallFile("/proc/stat");
    if (!stat) return 0;
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1'000'000ULL;
    }
    return 0;
}

std::optional<ProcessInfo> LinuxProcessTable::info(int32_t pid) const {
    if (pid <= 0 || pid > kLargestLinuxPid) return std::nullopt;
    auto stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // The command name may hold spaces and parentheses; fields resume after the last ')'.
    const auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::string state;
    int64_t parent = 0;
    fields >> state >> parent;
    std::string skipped;
    for (int field = 5; field <= 21; ++field) fields >> skipped;  // fields 5..21
    uint64_t startTicks = 0;
    if (!(fields >> startTicks) || state.empty()) return std::nullopt;

    ProcessInfo info;
    info.pid = pid;
    info.parentPid = static_cast<int32_t>(parent);
    info.status = statusFromState(state[0]);
    const auto ticksPerSecond = static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    info.birth = bootTimeMicroseconds() + startTicks * 1'000'000ULL / ticksPerSecond;
    if (!readUids(pid, info.realUid, info.effectiveUid)) return std::nullopt;
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error) info.executablePath = exe.string();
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
    auto stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // "PID (NAME) STATE ...": the name may hold spaces and parentheses itself.
    const auto open = stat->find('(');
    const auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    return stat->substr(open + 1, close - open - 1);
}

}  // namespace vantoro::platform
