#include <gtest/gtest.h>

#include <algorithm>

#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/WindowServer.h"
#include "platform/sim/FinderDesktop.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

namespace Accessibility = platform::Accessibility;
namespace AXError = platform::AXError;
using platform::AXUIElement;

// The default Mac's Finder, with one window on the current desktop.
class FinderDesktopTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.accessibility = true;
            const auto finder = std::find_if(state.apps.begin(), state.apps.end(), sim::FinderDesktop::isFinder);
            pid_ = finder->pid;
            window_ = testing::SimScenario::addWindow(state, pid_, {state.mainDisplay()->currentSpace});
        });
    }

    std::vector<AXUIElement> listed() const {
        const auto answer = Accessibility::copyAttributeValue(Accessibility::createApplication(pid_), "AXWindows");
        EXPECT_EQ(answer.status, AXError::success);
        return std::get<std::vector<AXUIElement>>(answer.value);
    }
    static std::string text(const AXUIElement& element, const char* attribute) {
        const auto answer = Accessibility::copyAttributeValue(element, attribute);
        EXPECT_EQ(answer.status, AXError::success) << attribute;
        return std::get<std::string>(answer.value);
    }

    int32_t pid_ = 0;
    uint32_t window_ = 0;
};

TEST_F(FinderDesktopTest, TheFinderListsItsDesktopAfterItsWindows) {
    const auto elements = listed();
    ASSERT_EQ(elements.size(), 3u) << "the window opened here, \"Recents\" and the desktop";
    const AXUIElement& desktop = elements.back();
    uint32_t number = 7;
    EXPECT_EQ(platform::WindowServer::axUIElementGetWindow(desktop, number), AXError::illegalArgument);
    EXPECT_EQ(text(desktop, "AXRole"), "AXScrollArea");
    EXPECT_EQ(text(desktop, "AXDescription"), "desktop");
    EXPECT_EQ(Accessibility::copyAttributeValue(desktop, "AXSubrole").status, AXError::noValue);
    EXPECT_EQ(Accessibility::copyAttributeValue(desktop, "AXTitle").status, AXError::attributeUnsupported);
    const auto parent = Accessibility::copyAttributeValue(desktop, "AXParent");
    ASSERT_EQ(parent.status, AXError::success);
    EXPECT_EQ(text(std::get<AXUIElement>(parent.value), "AXRole"), "AXApplication");
    int32_t pid = 0;
    ASSERT_EQ(Accessibility::getPid(desktop, pid), AXError::success);
    EXPECT_EQ(pid, pid_);
}

TEST_F(FinderDesktopTest, AWindowNamesItsApplicationAsParentAndHasNoDescription) {
    const auto element = listed().front();
    uint32_t number = 0;
    ASSERT_EQ(platform::WindowServer::axUIElementGetWindow(element, number), AXError::success);
    EXPECT_EQ(number, window_);
    EXPECT_EQ(Accessibility::copyAttributeValue(element, "AXDescription").status, AXError::noValue);
    const auto parent = Accessibility::copyAttributeValue(element, "AXParent");
    ASSERT_EQ(parent.status, AXError::success);
    EXPECT_EQ(std::get<AXUIElement>(parent.value), Accessibility::createApplication(pid_));
}

TEST_F(FinderDesktopTest, AFinderWindowCoveringTheMainDisplayHidesTheDesktop) {
    simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(window_, state.mainDisplay()->bounds); });
    EXPECT_EQ(listed().size(), 2u);
    simulatedMac().transact([&](sim::SimState& state) { state.setMinimized(window_, true); });
    EXPECT_EQ(listed().size(), 3u) << "a minimized window covers nothing";
    simulatedMac().transact([&](sim::SimState& state) {
        state.setMinimized(window_, false);
        state.closeWindow(window_);
    });
    EXPECT_EQ(listed().size(), 2u) << "\"Recents\" and the desktop";
}

}  // namespace
}  // namespace vantoro
