#include "tests/support/NetworkLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/network/NetworkGuard.h"

namespace vantoro::testing {
namespace {

// The guard first, so that it answers before any other preloaded library.
void preloadForChildren(const std::string& guard) {
    const char* preloaded = std::getenv("LD_PRELOAD");
    std::string list = preloaded ? preloaded : "";
    // A test program started by a test inherits its parent's list.
    if ((" " + list + " ").find(" " + guard + " ") != std::string::npos) return;
    list = list.empty() ? guard : guard + " " + list;
    ::setenv("LD_PRELOAD", list.c_str(), 1);
}

}  // namespace

NetworkLog::NetworkLog() {
    const char* guard = vantoroNetworkGuardPath();
    if (!guard) throw std::runtime_error("cannot tell where the network guard library is");
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-test-network-XXXXXX").string();
    const int file = ::mkstemp(pattern.data());
    if (file < 0) throw std::system_error(errno, std::generic_category(), "cannot make the test program's network log");
    ::close(file);
    path_ = pattern;
    ::setenv("VANTORO_TEST_NETWORK_LOG", path_.c_str(), 1);
    preloadForChildren(guard);
}

NetworkLog::~NetworkLog() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

std::vector<std::string> NetworkLog::takeNew() {
    std::ifstream log(path_, std::ios::binary);
    log.seekg(static_cast<std::streamoff>(read_));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(log, line) && !log.eof()) {
        read_ += line.size() + 1;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vantoro::testing
