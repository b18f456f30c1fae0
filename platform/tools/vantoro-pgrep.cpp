// vantoro-pgrep: the simulated Mac's process search by name
// (/usr/bin/pgrep on a Mac), for the one use the application makes of it:
//
//   vantoro-pgrep -x NAME
//
// prints, one a line, the pid of every process whose name NAME (an extended
// regular expression, as pgrep reads it) matches wholly and which belongs to
// the same simulated Mac as this one (sim::ProcessNameSearch). It exits 0
// when it listed any, 1 when none, 2 for a bad usage or pattern, and 3 when
// it could not read the process table. Each search is one call of the
// machine's "processSearch" (when the machine has a state), so a test can
// count the searches, and a "fail" rule on it makes the search fail as an
// unreadable table does.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <regex>

#include "platform/process/LinuxProcessTable.h"
#include "platform/sim/ProcessNameSearch.h"
#include "platform/sim/SimulatedMac.h"

namespace {

constexpr int kFound = 0;
constexpr int kNoneFound = 1;
constexpr int kBadUsage = 2;
constexpr int kFailed = 3;

// The table lists this process whenever /proc could be read at all.
bool processTableReadable() {
    const auto pids = vantoro::platform::LinuxProcessTable::pids();
    return std::binary_search(pids.begin(), pids.end(), static_cast<int32_t>(::getpid()));
}

// Counts the search as a call of the machine. A machine that has no state
// yet is not created for it: the search also runs where no simulated Mac
// was ever opened.
bool searchFailedByTheMachine() {
    const auto mac = vantoro::sim::SimulatedMac::open();
    if (!std::filesystem::exists(mac.stateFile())) return false;
    const auto fault = mac.consumeFault("processSearch");
    return fault && fault->effect == vantoro::sim::FaultEffect::fail;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-x") != 0) {
        std::fprintf(stderr, "usage: vantoro-pgrep -x NAME\n");
        return kBadUsage;
    }
    std::regex pattern;
    try {
        pattern = std::regex(argv[2], std::regex::extended | std::regex::nosubs);
    } catch (const std::regex_error& error) {
        std::fprintf(stderr, "vantoro-pgrep: NAME is not a valid pattern: %s\n", error.what());
        return kBadUsage;
    }
    try {
        if (searchFailedByTheMachine()) {
            std::fprintf(stderr, "vantoro-pgrep: the machine failed the search\n");
            return kFailed;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantoro-pgrep: %s\n", error.what());
        return kFailed;
    }
    if (!processTableReadable()) {
        std::fprintf(stderr, "vantoro-pgrep: cannot read the process table in /proc\n");
        return kFailed;
    }
    try {
        const auto found = vantoro::sim::ProcessNameSearch::sameMachine(pattern);
        for (const int32_t pid : found) std::printf("%d\n", pid);
        return found.empty() ? kNoneFound : kFound;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantoro-pgrep: %s\n", error.what());
        return kFailed;
    }
}
