#include "platform/process/UsableCpus.h"

#include <sched.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/KernelFile.h"

namespace vantoro::platform::UsableCpus {
namespace {

// Version 1 puts the cpu controller in a hierarchy of its own (or beside
// cpuacct); version 2 has one hierarchy for every controller.
enum class CgroupVersion { one, two };

// Where a hierarchy is mounted: the group shown at the mount point, and the point.
struct Mount {
    std::filesystem::path root;
    std::filesystem::path point;
};

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool listsCpu(std::string_view commaList) {
    const auto items = split(commaList, ',');
    return std::find(items.begin(), items.end(), "cpu") != items.end();
}

// The whole file, or nothing in a file that cannot be read.
std::string readWhole(const std::filesystem::path& file) { return KernelFile::read(file).value_or(""); }

// The process's group in the hierarchy of `version` ("id:controllers:path" lines).
std::optional<std::string> groupPath(std::string_view cgroups, CgroupVersion version) {
    for (const auto& line : split(cgroups, '\n')) {
        const auto fields = split(line, ':');
        if (fields.size() < 3) continue;
        const bool match = version == CgroupVersion::two ? fields[0] == "0" && fields[1].empty() : listsCpu(fields[1]);
        if (match) return line.substr(fields[0].size() + fields[1].size() + 2);
    }
    return std::nullopt;
}

// The mount of the hierarchy of `version`: mountinfo's fourth and fifth
// fields, the file system type and its options after the "-" field.
std::optional<Mount> mountOf(std::string_view mountInfo, CgroupVersion version) {
    for (const auto& line : split(mountInfo, '\n')) {
        const auto fields = split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || std::distance(dash, fields.end()) < 4) continue;
        const std::string& type = dash[1];
        const bool match = version == CgroupVersion::two ? type == "cgroup2" : type == "cgroup" && listsCpu(dash[3]);
        if (match) return Mount{fields[3], fields[4]};
    }
    return std::nullopt;
}

// Whole CPUs for `quota` microseconds in each `period`, rounded up.
std::optional<unsigned> cpusFor(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    return static_cast<unsigned>(std::max(1LL, (quota + period - 1) / period));
}

std::optional<unsigned> quotaIn(const std::filesystem::path& group, CgroupVersion version) {
    long long quota = 0;
    long long period = 0;
    if (version == CgroupVersion::two) {
        std::istringstream limit(readWhole(group / "cpu.max"));
        std::string first;
        if (!(limit >> first >> period) || first == "max") return std::nullopt;
        std::istringstream(first) >> quota;
    } else {
        std::istringstream(readWhole(group / "cpu.cfs_quota_us")) >> quota;
        std::istringstream(readWhole(group / "cpu.cfs_period_us")) >> period;
    }
    return cpusFor(quota, period);
}

std::optional<unsigned> smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
    if (a && b) return std::min(*a, *b);
    return a ? a : b;
}

// The smallest quota from the process's group up to the top its mount shows.
std::optional<unsigned> hierarchyQuota(std::string_view cgroups, std::string_view mountInfo, const std::filesystem::path& root,
                                       CgroupVersion version) {
    const auto group = groupPath(cgroups, version);
    const auto mount = mountOf(mountInfo, version);
    if (!group || !mount) return std::nullopt;
    const auto below = std::filesystem::path(*group).lexically_relative(mount->root);
    const auto top = root / mount->point.relative_path();
    std::optional<unsigned> quota = quotaIn(top, version);
    // A group outside the mount's view (".." first) leaves only the top readable.
    if (below.empty() || *below.begin() == "..") return quota;
    for (auto step = below; !step.empty() && step != "."; step = step.parent_path()) {
        quota = smaller(quota, quotaIn(top / step, version));
    }
    return quota;
}

unsigned affinityCount() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof(mask), &mask) != 0) return std::max(1U, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&mask)));
}

}  // namespace

std::optional<unsigned> cgroupQuota(std::string_view cgroups, std::string_view mountInfo, const std::filesystem::path& root) {
    return smaller(hierarchyQuota(cgroups, mountInfo, root, CgroupVersion::two),
                   hierarchyQuota(cgroups, mountInfo, root, CgroupVersion::one));
}

unsigned count() {
    const auto quota = cgroupQuota(readWhole("/proc/self/cgroup"), readWhole("/proc/self/mountinfo"), "/");
    return std::min(affinityCount(), quota.value_or(~0U));
}

}  // namespace vantoro::platform::UsableCpus
