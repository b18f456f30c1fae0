#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vantoro::platform {

// How many CPUs this process may keep busy at once: the CPUs its affinity
// mask allows (taskset, a container's cpuset), and no more than its
// control group's CPU quota grants, rounded up. The machine's core count
// overstates both, so work split into threads by it oversubscribes them.
namespace UsableCpus {

// The smaller of the calling thread's affinity mask and the quota of the
// process's control group and every group above it, where one is set; at least 1.
unsigned count();

// The quota of a control group described by `cgroups` (/proc/self/cgroup)
// under the mounts of `mountInfo` (/proc/self/mountinfo), read below `root`
// (the file system's root; a test passes a folder of its own). A version 2
// group's "cpu.max" ("max 100000" or "200000 100000") or a version 1 cpu
// group's "cpu.cfs_quota_us" (-1 without a quota) over "cpu.cfs_period_us";
// the smallest of the group's and its ancestors'. Nothing when no quota is set
// or the files cannot be read.
std::optional<unsigned> cgroupQuota(std::string_view cgroups, std::string_view mountInfo, const std::filesystem::path& root);

}  // namespace UsableCpus
}  // namespace vantoro::platform
