#pragma once

#include <cstdint>
#include <regex>
#include <vector>

namespace vantoro::sim {

// The simulated Mac's process search by name (its `pgrep -x`). The Linux
// machine may run several simulated Macs side by side (the application and
// each test's), and each must see only its own processes, as it sees only its
// own running applications.
namespace ProcessNameSearch {

// The pids, ascending, of the processes other than this one whose name (as
// the kernel keeps it, cut at 15 bytes) `pattern` matches wholly and whose
// environment, as they were started, names the same simulated Mac
// ($VANTORO_SIM_STATE, else the default in Application Support) or the same
// Application Support folder as this process's own: two processes that share
// either would change the same files. A process whose environment or working
// folder cannot be read (another user's, one that has ended) is left out.
// This process's own are read from /proc as well, so that both sides resolve
// alike; std::runtime_error when they cannot be.
std::vector<int32_t> sameMachine(const std::regex& pattern);

}  // namespace ProcessNameSearch
}  // namespace vantoro::sim
