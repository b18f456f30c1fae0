#include "tests/support/VantoroTest.h"

#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QEvent>

#include "native/App/pairing/MacHTTP.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/encoding/RandomSource.h"
#include "platform/files/DurableFileOperations.h"
#include "platform/files/Keychain.h"
#include "platform/tasks/Clock.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/HomeVariables.h"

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
    for (const auto& [name, value] : homeVariables(home_)) setEnvironment(name, value);
    setEnvironment("VANTORO_MAIN_BUNDLE", testBundle());
    setEnvironment("VANTORO_SIM_STATE", simulatedMac().directory().string());
    // The simulated Mac's tools are this build's whichever bundle a test names as the main one.
    setEnvironment("VANTORO_SIM_TOOLS", testBinaryDir() + "/bin");
    // A program the test starts bounds its waits by its own time, not by how
    // long a loaded machine keeps it waiting for a CPU.
    setEnvironment("VANTORO_TEST_CLOCK", "queue-wait-free");
    platform::Clock::setCurrent(&clock_);
    // The bridge resolves the window server's functions once per process; each test's machine has its own.
    VTNativeSpaceBridge::reloadForTesting();
}

// gtest runs the destructor inside the case, after the derived fixture's
// members are gone: what they owned (a task paused on this clock) has ended
// by then, or never will.
VantoroTest::~VantoroTest() {
    // A deleted owner cancels its tasks' pauses, as its next turn would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (const auto delays = clock_.pendingDelays(); !delays.empty()) {
        std::string due;
        for (const auto delay : delays) due += (due.empty() ? "" : ", ") + std::to_string(delay.count() / 1'000'000) + " ms";
        ADD_FAILURE() << "The case left " << delays.size() << " pause(s) pending on its virtual clock (due in " << due
                      << "): a task that never ends";
    }
    if (const size_t waits = clock_.heldOutsideWaits(); waits > 0) {
        ADD_FAILURE() << "The case left " << waits << " outside wait(s) held on its virtual clock";
    }
    if (&platform::DurableFileOperations::current() != &platform::DurableFileOperations::system()) {
        ADD_FAILURE() << "The case left other durable-file operations installed";
    }
    failIfHomeLeft();
}

// A home still there once the members are gone fails the case, and is removed
// here so that it does not stay in the shared temporary folder: TearDown never
// ran or could not remove it, or something that outlived TearDown (a member's
// destructor using the simulated Mac) made it again.
void VantoroTest::failIfHomeLeft() {
    std::error_code error;
    // No home: the case ended before SetUp made one.
    if (home_.empty() || !std::filesystem::exists(home_, error)) return;
    std::string held;
    // Stepped with an error code: a destructor must not throw.
    for (std::filesystem::directory_iterator entry(home_, error); !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        held += (held.empty() ? "" : ", ") + entry->path().filename().string();
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ADD_FAILURE() << test->test_suite_name() << "." << test->name() << " left its home " << home_ << " holding [" << held
                  << "]: " << homeLeftCause();
    std::filesystem::remove_all(home_, error);
}

std::string VantoroTest::homeLeftCause() const {
    if (!homeRemoval_) return "TearDown never removed it";
    if (*homeRemoval_) return "TearDown could not remove it: " + homeRemoval_->message();
    return "something made it again after TearDown removed it";
}

void VantoroTest::TearDown() {
    resetProcessWideOverrides();
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    savedEnvironment_.clear();
    // A home it cannot remove fails the case once the whole fixture is gone.
    homeRemoval_.emplace();
    std::filesystem::remove_all(home_, *homeRemoval_);
}

// Done before the derived fixture's members go, so none of them is left
// installed while it is destroyed.
void VantoroTest::resetProcessWideOverrides() {
    platform::Clock::setCurrent(nullptr);
    platform::RandomSource::setCurrent(nullptr);
    platform::Keychain::injectFaultForTesting(platform::Keychain::Operation::write, std::nullopt);
    platform::Keychain::injectFaultForTesting(platform::Keychain::Operation::remove, std::nullopt);
    MacHTTP::trustOnlyForTesting(std::nullopt);
    NativeFullscreenResolverDiagnostic::resetCleanup();
}

}  // namespace vantoro::testing
