#include <gtest/gtest.h>

#include "platform/mac/Accessibility.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowServer.h"
#include "platform/sim/Commands.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::sim {
namespace {

namespace AXError = platform::AXError;
using platform::AXUIElement;
namespace Accessibility = platform::Accessibility;

// An app whose "AXFullScreen" writes answer as its accessibility record says.
class FullScreenWritesTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([this](SimState& state) {
            state.permissions.accessibility = true;
            pid_ = testing::SimScenario::addApp(state, "Editor");
            birth_ = state.app(pid_)->birth;
            desktop_ = state.display(1)->currentSpace;
            window_ = testing::SimScenario::addWindow(state, pid_, {desktop_}, kWindowed);
        });
    }

    void answerWrites(FullScreenWrites writes, uint32_t reads) {
        simulatedMac().transact([&](SimState& state) {
            AppAccessibility record;
            record.pid = pid_;
            record.fullScreenWrites = writes;
            record.fullScreenReads = reads;
            state.setAccessibility(record);
        });
    }
    AXUIElement element() const { return AXUIElement::window(pid_, birth_, window_); }
    int32_t write(bool on) const { return Accessibility::setAttributeValue(element(), "AXFullScreen", on); }
    bool readFullScreen() const { return std::get<bool>(Accessibility::copyAttributeValue(element(), "AXFullScreen").value); }
    Window stored() { return *simulatedMac().read().window(window_); }

    static constexpr platform::Rect kWindowed{200, 150, 600, 400};
    int32_t pid_ = 0;
    uint64_t birth_ = 0;
    uint64_t desktop_ = 0;
    uint32_t window_ = 0;
};

TEST_F(FullScreenWritesTest, AFollowedWriteCompletesAtTheSetNumberOfReadsWhateverTheTime) {
    answerWrites(FullScreenWrites::follow, 3);
    ASSERT_EQ(write(true), AXError::success);
    clock().advance(std::chrono::seconds(10));  // no time passing moves it on
    EXPECT_FALSE(stored().fullscreen);
    EXPECT_FALSE(readFullScreen());
    EXPECT_FALSE(readFullScreen());
    EXPECT_TRUE(readFullScreen());
    EXPECT_EQ(stored().frame, (platform::Rect{0, 0, 1512, 982}));
    EXPECT_NE(stored().spaces, std::set<uint64_t>{desktop_});

    ASSERT_EQ(write(false), AXError::success);
    EXPECT_FALSE(readFullScreen());  // out from the first step
    readFullScreen();
    readFullScreen();
    EXPECT_EQ(stored().frame, kWindowed);
    EXPECT_EQ(stored().spaces, std::set<uint64_t>{desktop_});
    EXPECT_TRUE(simulatedMac().read().nativeFullScreens.empty());
    EXPECT_EQ(simulatedMac().read().fullScreenRequests, 2u);
}

TEST_F(FullScreenWritesTest, AnIgnoredWriteSucceedsAndARefusedOneFailsYetBothAreCounted) {
    answerWrites(FullScreenWrites::ignore, 0);
    EXPECT_EQ(write(true), AXError::success);
    clock().advance(std::chrono::seconds(1));
    EXPECT_FALSE(readFullScreen());
    EXPECT_EQ(stored().spaces, std::set<uint64_t>{desktop_});

    answerWrites(FullScreenWrites::refuse, 0);
    EXPECT_EQ(write(true), AXError::cannotComplete);
    EXPECT_FALSE(readFullScreen());
    EXPECT_EQ(simulatedMac().read().fullScreenRequests, 2u);
}

TEST_F(FullScreenWritesTest, TheMainWindowIsTheFrontStandardWindowOnScreen) {
    const uint32_t panel = simulatedMac().transact([&](SimState& state) {
        return testing::SimScenario::addWindow(state, pid_, {desktop_}, {10, 10, 300, 200}, "AXFloatingWindow");
    });
    const AXUIElement app = Accessibility::createApplication(pid_);
    const auto main = Accessibility::copyAttributeValue(app, "AXMainWindow");
    const auto focused = Accessibility::copyAttributeValue(app, "AXFocusedWindow");
    EXPECT_EQ(std::get<AXUIElement>(main.value).windowNumber(), window_);
    EXPECT_EQ(std::get<AXUIElement>(focused.value).windowNumber(), panel);

    simulatedMac().transact([&](SimState& state) {
        Commands::run(state, {{"command", "setHidden"}, {"pid", pid_}, {"hidden", true}});
    });
    EXPECT_EQ(Accessibility::copyAttributeValue(app, "AXMainWindow").status, AXError::noValue);
}

TEST_F(FullScreenWritesTest, AWindowIsOrderedInUntilItsAppOrdersItOutHidesOrMinimizesIt) {
    const auto orderedIn = [this] { return platform::WindowServer::windowIsOrderedIn(1, window_); };
    const auto run = [this](nlohmann::json command) { simulatedMac().transact([&](SimState& s) { Commands::run(s, command); }); };
    EXPECT_EQ(orderedIn(), true);

    run({{"command", "setOrderedOut"}, {"window", window_}, {"orderedOut", true}});
    EXPECT_EQ(orderedIn(), false);
    EXPECT_FALSE(stored().onScreen);
    EXPECT_EQ(stored().spaces, std::set<uint64_t>{desktop_});
    run({{"command", "setOrderedOut"}, {"window", window_}, {"orderedOut", false}});
    EXPECT_EQ(orderedIn(), true);

    run({{"command", "setHidden"}, {"pid", pid_}, {"hidden", true}});
    EXPECT_EQ(orderedIn(), false);
    EXPECT_TRUE(platform::RunningApplication::withPid(pid_)->hidden);
    run({{"command", "setHidden"}, {"pid", pid_}, {"hidden", false}});
    run({{"command", "setMinimized"}, {"window", window_}, {"minimized", true}});
    EXPECT_EQ(orderedIn(), false);

    EXPECT_EQ(platform::WindowServer::windowIsOrderedIn(1, 999999), std::nullopt);
}

TEST_F(FullScreenWritesTest, EveryRunningApplicationIsListed) {
    const auto all = platform::RunningApplication::all();
    EXPECT_EQ(all.size(), simulatedMac().read().apps.size());
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [this](const auto& app) { return app.pid == pid_; }));
}

}  // namespace
}  // namespace vantoro::sim
