#include <sched.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/process/UsableCpus.h"
#include "tests/support/VantoroTest.h"

using vantoro::platform::UsableCpus::cgroupQuota;

namespace {

// A control-group file system laid out under the test's home, as /sys shows it.
class UsableCpusTest : public vantoro::testing::VantoroTest {
protected:
    void write(const std::filesystem::path& file, const std::string& text) {
        const auto path = home() / "root" / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::optional<unsigned> quota(const std::string& cgroups, const std::string& mounts) {
        return cgroupQuota(cgroups, mounts, home() / "root");
    }
};

const std::string kUnifiedMount = "30 24 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const std::string kHybridMounts =
    "35 30 0:30 / /sys/fs/cgroup/unified rw shared:10 - cgroup2 cgroup2 rw\n"
    "40 30 0:35 / /sys/fs/cgroup/cpu,cpuacct rw shared:15 - cgroup cgroup rw,cpu,cpuacct\n"
    "41 30 0:36 / /sys/fs/cgroup/memory rw shared:16 - cgroup cgroup rw,memory\n";

TEST_F(UsableCpusTest, VersionTwoTakesTheSmallestQuotaFromTheGroupUp) {
    write("sys/fs/cgroup/cpu.max", "max 100000\n");
    write("sys/fs/cgroup/jobs/cpu.max", "300000 100000\n");
    write("sys/fs/cgroup/jobs/build/cpu.max", "max 100000\n");
    EXPECT_EQ(quota("0::/jobs/build\n", kUnifiedMount), 3U) << "a parent's quota bounds its children";
    write("sys/fs/cgroup/jobs/build/cpu.max", "150000 100000\n");
    EXPECT_EQ(quota("0::/jobs/build\n", kUnifiedMount), 2U) << "a fraction of a CPU still runs a thread";
    write("sys/fs/cgroup/jobs/build/cpu.max", "20000 100000\n");
    EXPECT_EQ(quota("0::/jobs/build\n", kUnifiedMount), 1U);
}

TEST_F(UsableCpusTest, NoQuotaWhereNoneIsSetOrReadable) {
    write("sys/fs/cgroup/cpu.max", "max 100000\n");
    write("sys/fs/cgroup/jobs/cpu.max", "max 100000\n");
    EXPECT_EQ(quota("0::/jobs\n", kUnifiedMount), std::nullopt) << "unlimited";
    EXPECT_EQ(quota("0::/elsewhere\n", kUnifiedMount), std::nullopt) << "files missing";
    EXPECT_EQ(quota("0::/jobs\n", ""), std::nullopt) << "nothing mounted";
    EXPECT_EQ(quota("", kUnifiedMount), std::nullopt) << "no group";
}

TEST_F(UsableCpusTest, VersionOneReadsTheCpuHierarchyBesideTheUnifiedOne) {
    write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    write("sys/fs/cgroup/cpu,cpuacct/ci/cpu.cfs_quota_us", "200000\n");
    write("sys/fs/cgroup/cpu,cpuacct/ci/cpu.cfs_period_us", "100000\n");
    const std::string cgroups = "4:memory:/ci\n3:cpu,cpuacct:/ci\n0::/\n";
    EXPECT_EQ(quota(cgroups, kHybridMounts), 2U);
    EXPECT_EQ(quota("4:memory:/ci\n3:cpu,cpuacct:/\n0::/\n", kHybridMounts), std::nullopt) << "-1 is no quota";
}

// In a container the mount shows the container's own group as its top.
TEST_F(UsableCpusTest, AGroupIsReadRelativeToTheRootItsMountShows) {
    const std::string mount = "30 24 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    write("sys/fs/cgroup/cpu.max", "400000 100000\n");
    write("sys/fs/cgroup/inner/cpu.max", "max 100000\n");
    EXPECT_EQ(quota("0::/docker/abc/inner\n", mount), 4U);
    EXPECT_EQ(quota("0::/\n", mount), 4U) << "a group outside the mount's view reads the top only";
}

// The count follows this thread's affinity mask, as taskset sets it.
TEST_F(UsableCpusTest, CountFollowsTheAffinityMask) {
    cpu_set_t previous;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(previous), &previous), 0);
    const auto allowed = static_cast<unsigned>(CPU_COUNT(&previous));
    EXPECT_LE(vantoro::platform::UsableCpus::count(), allowed);
    EXPECT_GE(vantoro::platform::UsableCpus::count(), 1U);
    int first = 0;
    while (!CPU_ISSET(first, &previous)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    const unsigned limited = vantoro::platform::UsableCpus::count();
    ::sched_setaffinity(0, sizeof(previous), &previous);
    EXPECT_EQ(limited, 1U);
}

}  // namespace
