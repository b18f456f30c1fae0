#include "tests/support/VantoroTest.h"

#include <cstdlib>

#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"
#include "tests/support/BuildPaths.h"

namespace vantoro::testing {

void VantoroTest::setEnvironment(const std::string& name, const std::string& value) {
    if (!savedEnvironment_.count(name)) {
        const char* old = std::getenv(name.c_str());
        savedEnvironment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

void VantoroTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    setEnvironment("HOME", home_.string());
    setEnvironment("XDG_DATA_HOME", (home_ / ".local/share").string());
    setEnvironment("XDG_CACHE_HOME", (home_ / ".cache").string());
    setEnvironment("XDG_CONFIG_HOME", (home_ / ".config").string());
    setEnvironment("VANTORO_MAIN_BUNDLE", testBundle());
    setEnvironment("VANTORO_SIM_STATE", simulatedMac().directory().string());
    // The simulated Mac's tools are this build's whichever bundle a test names as the main one.
    setEnvironment("VANTORO_SIM_TOOLS", testBinaryDir() + "/bin");
    platform::Clock::setCurrent(&clock_);
    // The bridge resolves the window server's functions once per process; each test's machine has its own.
    VTNativeSpaceBridge::reloadForTesting();
}

void VantoroTest::TearDown() {
    platform::Clock::setCurrent(nullptr);
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    savedEnvironment_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

}  // namespace vantoro::testing
