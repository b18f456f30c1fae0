#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/SignalZeroSample.h"
#include "tests/support/SimScenario.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using platform::FrontmostApplication;
using platform::SignalZeroSample;

namespace {

class ApplicationReadTest : public VantoroTest {
protected:
    // Starts an app and makes it the only frontmost one.
    int32_t frontApp(const std::string& bundleIdentifier) {
        return simulatedMac().transact([&](sim::SimState& state) {
            for (auto& app : state.apps) app.frontmost = false;
            sim::RunningApp app;
            app.bundleIdentifier = bundleIdentifier;
            app.name = "Front";
            app.frontmost = true;
            return state.addApp(app);
        });
    }
};

TEST_F(ApplicationReadTest, TheFrontmostAppIsTheLoginWindowWhileTheScreenIsLocked) {
    const int32_t pid = frontApp("com.example.Front");
    EXPECT_EQ(FrontmostApplication::current(),
              (FrontmostApplication{pid, "com.example.Front", "/Applications/Front.app/Contents/MacOS/Front"}));

    ASSERT_EQ(runSimTool({"lock-screen", "on"}).exitCode, 0);
    EXPECT_EQ(FrontmostApplication::current(), (FrontmostApplication{std::nullopt, "com.apple.loginwindow"}));
    const int32_t loginWindow =
        simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "unused"); });
    simulatedMac().transact([&](sim::SimState& state) {
        for (auto& app : state.apps) {
            if (app.pid == loginWindow) app.bundleIdentifier = "com.apple.loginwindow";
        }
    });
    EXPECT_EQ(FrontmostApplication::current(),
              (FrontmostApplication{loginWindow, "com.apple.loginwindow", "/Applications/unused.app/Contents/MacOS/unused"}));

    ASSERT_EQ(runSimTool({"lock-screen", "off"}).exitCode, 0);
    EXPECT_EQ(FrontmostApplication::current()->pid, pid);
}

TEST_F(ApplicationReadTest, AnyPartOfTheFrontmostAppMayBeMissing) {
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::returnValue,
                              {{"pid", 7}, {"bundleIdentifier", "com.example.Full"}, {"executablePath", "/bin/full"}});
        SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::returnValue, {{"pid", 42}});
        SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::returnValue,
                              {{"bundleIdentifier", "com.example.Ghost"}});
        SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::fail);
    });
    EXPECT_EQ(FrontmostApplication::current(), (FrontmostApplication{7, "com.example.Full", "/bin/full"}));
    EXPECT_EQ(FrontmostApplication::current(), (FrontmostApplication{42, std::nullopt}));
    EXPECT_EQ(FrontmostApplication::current(), (FrontmostApplication{std::nullopt, "com.example.Ghost"}));
    EXPECT_FALSE(FrontmostApplication::current());

    simulatedMac().transact([](sim::SimState& state) {
        for (auto& app : state.apps) app.frontmost = false;
    });
    EXPECT_FALSE(FrontmostApplication::current());
}

TEST_F(ApplicationReadTest, ARunningAppNamesItsBundleAndExecutable) {
    const int32_t pid = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Editor"); });
    const auto app = platform::RunningApplication::withPid(pid);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier, "com.example.Editor");
    EXPECT_EQ(app->executablePath, "/Applications/Editor.app/Contents/MacOS/Editor");

    simulatedMac().transact([&](sim::SimState& state) {
        SimScenario::addFault(state, "runningApplication", sim::FaultEffect::returnValue,
                              {{"activationPolicy", "accessory"}, {"executablePath", "/opt/Other"}});
    });
    const auto answered = platform::RunningApplication::withPid(pid);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answered->bundleIdentifier);
    EXPECT_EQ(answered->executablePath, "/opt/Other");
    EXPECT_EQ(answered->activationPolicy, platform::ActivationPolicy::accessory);
}

TEST_F(ApplicationReadTest, TheSignalZeroSampleOfASimulatedAppFollowsItsProcess) {
    const int32_t pid = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Editor"); });
    EXPECT_EQ(SignalZeroSample::of(pid), (SignalZeroSample{0, 0}));

    ASSERT_EQ(runSimTool({"end-process", QString::number(pid)}).exitCode, 0);
    EXPECT_EQ(SignalZeroSample::of(pid), (SignalZeroSample{-1, ESRCH}));
    EXPECT_EQ(ESRCH, 3);
}

TEST_F(ApplicationReadTest, TheSignalZeroSampleOfARealPidAsksTheKernel) {
    EXPECT_EQ(SignalZeroSample::of(static_cast<int32_t>(::getpid())), (SignalZeroSample{0, 0}));
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(SignalZeroSample::of(child), (SignalZeroSample{-1, ESRCH})) << "a reaped child is gone";
    for (const int32_t pid : {0, -1}) EXPECT_EQ(SignalZeroSample::of(pid), (SignalZeroSample{-1, EINVAL})) << pid;
}

}  // namespace
