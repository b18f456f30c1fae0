#include "tests/support/SkippedCaseLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vantoro::testing {

void SkippedCaseLog::OnTestEnd(const ::testing::TestInfo& info) {
    const char* path = std::getenv("VANTORO_SKIPPED_CASES");
    if (!path || !*path || !info.result()->Skipped()) return;
    std::string line = std::string(info.test_suite_name()) + "." + info.name() + ": " + reasonOf(*info.result());
    for (char& c : line) {
        if (c == '\n') c = ' ';
    }
    line += '\n';
    // One write with O_APPEND, so lines from suites running at once never interleave.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) ::close(fd);
    if (written) return;
    everySkipRecorded_ = false;
    std::fprintf(stderr, "could not record this skip in %s: %s", path, line.c_str());
}

std::string SkippedCaseLog::reasonOf(const ::testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const auto& part = result.GetTestPartResult(i);
        if (part.skipped() && *part.message()) return part.message();
    }
    return "(no reason given)";
}

}  // namespace vantoro::testing
