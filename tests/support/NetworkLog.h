#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantoro::testing {

// Where a test program and every process it starts record what they tried
// to reach outside the machine: a file of the program's in the shared
// temporary folder, named by VANTORO_TEST_NETWORK_LOG, with the network guard
// (tests/support/network) in LD_PRELOAD for the processes the program starts;
// the program itself links the guard. Made in main before anything can look
// up a name. OutsideNetworkCheck blames the case; the program removes the
// file as it ends. A child started with an environment of its own making,
// without these two variables, is not held to it.
class NetworkLog {
public:
    // Throws std::system_error when the file cannot be made, and
    // std::runtime_error when the guard's own file cannot be told.
    NetworkLog();
    ~NetworkLog();
    NetworkLog(const NetworkLog&) = delete;
    NetworkLog& operator=(const NetworkLog&) = delete;

    // The lines written since the last call, each a process and what it
    // tried: `platform_tests (pid 12) looked up "example.com"`, `… connected
    // to 192.0.2.1:443`. A line still being written waits for the next call.
    std::vector<std::string> takeNew();

private:
    std::filesystem::path path_;
    std::uintmax_t read_ = 0;
};

}  // namespace vantoro::testing
