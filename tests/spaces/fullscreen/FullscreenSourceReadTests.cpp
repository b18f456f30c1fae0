#include <unistd.h>

#include <map>
#include <string>

#include "platform/types/AXError.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using Source = NativeFullscreenCaptureSource;
using Diagnostic = NativeFullscreenResolverDiagnostic;

namespace {

class FullscreenSourceReadTest : public FullscreenSourceTest {
protected:
    // The on-screen rows as the machine gives them, for answers built from them.
    json onscreenRows() { return Source::onscreen(); }
};

TEST_F(FullscreenSourceReadTest, TheExactReadsReturnTheSourcesBounds) {
    const Rect expected{0, 0, 1512, 982};
    EXPECT_EQ(Source::exactRead(s.source()), expected);
    EXPECT_EQ(Source::exactOffscreenRead(s.source()), expected);
    EXPECT_EQ(Source::retainedFullscreenFrame(s.source()), expected);
    EXPECT_TRUE(Source::isFullscreen(Source::exactAX(s.player, s.window)));
}

TEST_F(FullscreenSourceReadTest, TheAccessibilityWindowListIsBoundedAndMustBeAList) {
    json many = json::array();
    for (uint32_t i = 0; i < 512; ++i) many.push_back(s.window);
    answer(s.player, 0, "AXWindows", many);
    EXPECT_EQ(Source::windows(s.player).size(), 512u);

    many.push_back(s.window);
    change([&](sim::SimState& state) { state.accessibility.clear(); });
    answer(s.player, 0, "AXWindows", many);
    EXPECT_EQ(failureOf([&] { Source::windows(s.player); }), unavailable);

    for (const json& shape : {json(3), json::array({"AXWindow", "AXSheet"}), json(nullptr)}) {
        change([&](sim::SimState& state) { state.accessibility.clear(); });
        answer(s.player, 0, "AXWindows", shape);
        EXPECT_EQ(failureOf([&] { Source::windows(s.player); }), unavailable) << shape;
    }
    change([&](sim::SimState& state) { state.accessibility.clear(); });
    answer(s.player, 0, "AXWindows", nullptr, platform::AXError::cannotComplete);
    EXPECT_EQ(failureOf([&] { Source::windows(s.player); }), unavailable);
}

TEST_F(FullscreenSourceReadTest, TheExactElementMustBeUniqueAndOwnedByTheProcess) {
    answer(s.player, 0, "AXWindows", json::array({s.window, s.window}));
    EXPECT_EQ(failureOf([&] { Source::exactAX(s.player, s.window); }), changed) << "two elements with one number";

    change([&](sim::SimState& state) { state.accessibility.clear(); });
    EXPECT_EQ(failureOf([&] { Source::exactAX(s.player, s.window + 100); }), unavailable) << "no element has it";

    fault("axElementPid", FaultEffect::returnValue, s.player + 1);
    EXPECT_EQ(failureOf([&] { Source::exactAX(s.player, s.window); }), changed) << "another owner";
    fault("axElementPid", FaultEffect::fail);
    EXPECT_EQ(failureOf([&] { Source::exactAX(s.player, s.window); }), changed) << "no owner";
}

TEST_F(FullscreenSourceReadTest, TheFullscreenAttributeMustBeABoolean) {
    const auto element = Source::exactAX(s.player, s.window);
    const struct {
        json value;
        int32_t status;
    } refused[] = {{1, 0}, {nullptr, 0}, {"yes", 0}, {nullptr, platform::AXError::attributeUnsupported}};
    for (const auto& c : refused) {
        change([&](sim::SimState& state) { state.accessibility.clear(); });
        answer(s.player, s.window, "AXFullScreen", c.value, c.status);
        EXPECT_EQ(failureOf([&] { Source::isFullscreen(element); }), unavailable) << c.value << " " << c.status;
    }
    change([&](sim::SimState& state) { state.accessibility.clear(); });
    answer(s.player, s.window, "AXFullScreen", false);
    EXPECT_FALSE(Source::isFullscreen(element)) << "false is an answer";
}

TEST_F(FullscreenSourceReadTest, TheOnscreenListNeedsOneUniqueNumberPerRow) {
    json rows = onscreenRows();
    ASSERT_FALSE(rows.empty());
    json repeated = rows;
    repeated.push_back(rows.front());
    json unnumbered = rows;
    unnumbered.front().erase("kCGWindowNumber");
    for (const json& answer : {repeated, unnumbered, json::array({1, 2}), json(nullptr)}) {
        fault("onScreenWindowList", FaultEffect::returnValue, answer);
        EXPECT_EQ(failureOf([] { Source::onscreen(); }), unavailable) << answer.dump().substr(0, 80);
    }
    fault("onScreenWindowList", FaultEffect::fail);
    EXPECT_EQ(failureOf([] { Source::onscreen(); }), unavailable);
}

TEST_F(FullscreenSourceReadTest, EachExactReadFailsAsItsTableSays) {
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    const sim::SimState fresh = simulatedMac().read();
    json many = json::array();
    for (uint32_t i = 0; i < 513; ++i) many.push_back(s.window);
    json repeated = onscreenRows();
    repeated.push_back(repeated.front());
    using Outcome = std::optional<NativeFullscreenSourceFailure::Case>;
    const struct {
        const char* name;
        std::function<void()> arrange;
        Outcome bound, offscreen;
    } cases[] = {
        {"nothing changed", [] {}, std::nullopt, std::nullopt},
        {"another app in front", [&] { change([&](sim::SimState& state) { state.activateApp(other); }); }, changed, std::nullopt},
        {"a second Space",
         [&] {
             setSpaces(s.window, {s.space, s.desktop});
         },
         changed, changed},
        {"no longer in full screen", [&] { answer(s.player, s.window, "AXFullScreen", false); }, changed, changed},
        {"a number for full screen", [&] { answer(s.player, s.window, "AXFullScreen", 1); }, unavailable, unavailable},
        {"two elements with its number",
         [&] {
             answer(s.player, 0, "AXWindows", json::array({s.window, s.window}));
         },
         changed, changed},
        {"no element with its number", [&] { answer(s.player, 0, "AXWindows", json::array()); }, unavailable, unavailable},
        {"513 accessibility windows", [&] { answer(s.player, 0, "AXWindows", many); }, unavailable, unavailable},
        {"an element of another process", [&] { fault("axElementPid", FaultEffect::returnValue, other, 0, 2); }, changed,
         changed},
        {"a repeated on-screen row", [&] { fault("onScreenWindowList", FaultEffect::returnValue, repeated); }, unavailable,
         std::nullopt},
        {"its Space not shown",
         [&] {
             answer(s.player, 0, "AXWindows", json::array({s.window}));
             change([&](sim::SimState& state) { state.setCurrentSpace(1, s.desktop); });
         },
         changed, std::nullopt},
        {"the process reborn under its pid", [&] { change([&](sim::SimState& state) { state.rebirthProcess(s.player); }); },
         changed, changed},
        {"accessibility not trusted", [&] { fault("axIsProcessTrusted", FaultEffect::fail); }, changed, changed},
    };
    for (const auto& c : cases) {
        change([&](sim::SimState& state) { state = fresh; });
        c.arrange();
        EXPECT_EQ(failureOf([&] { Source::exactRead(s.source()); }), c.bound) << c.name;
        change([&](sim::SimState& state) { state = fresh; });
        c.arrange();
        EXPECT_EQ(failureOf([&] { Source::exactOffscreenRead(s.source()); }), c.offscreen) << c.name;
    }
}

TEST_F(FullscreenSourceReadTest, TheForegroundMustHoldBeforeAndAfterTheBoundRead) {
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    EXPECT_EQ(failureOf([&] { Source::exactBoundRead(s.source(), [] { return false; }); }), changed);

    // The user brings another app in front while the read runs.
    fault("frontmostApplication", FaultEffect::mutate, json::array({{{"command", "activateApp"}, {"pid", other}}}), 1);
    EXPECT_EQ(failureOf([&] { Source::exactRead(s.source()); }), changed);

    change([&](sim::SimState& state) { state.activateApp(s.player); });
    fault("frontmostApplication", FaultEffect::returnValue, {{"pid", static_cast<int32_t>(::getpid())}});
    EXPECT_EQ(failureOf([&] {
                  Source::exactRead(NativeFullscreenSource{Window{s.window, static_cast<int32_t>(::getpid()), s.birth}, s.space});
              }),
              changed)
        << "this process is never a source";
}

TEST_F(FullscreenSourceReadTest, ACleanupPhaseRecordsWhyTheExactReadWasUnavailable) {
    json many = json::array();
    for (uint32_t i = 0; i < 513; ++i) many.push_back(s.window);
    answer(s.player, 0, "AXWindows", many);

    EXPECT_EQ(failureOf([&] { Source::exactRead(s.source()); }), unavailable);
    EXPECT_EQ(Diagnostic::cleanupFields(),
              (std::map<std::string, int64_t>{{"cleanupPhase", 0}, {"cleanupAXUnavailableCount", 0}}))
        << "outside a phase nothing is recorded";

    Diagnostic::beginCleanup(2);
    EXPECT_EQ(failureOf([&] { Source::exactRead(s.source()); }), unavailable);
    EXPECT_EQ(Diagnostic::cleanupFields(),
              (std::map<std::string, int64_t>{
                  {"cleanupPhase", 2}, {"cleanupAXSite", 1}, {"cleanupAXCheck", 3}, {"cleanupAXUnavailableCount", 1}}));
    Diagnostic::endCleanup();
}

TEST_F(FullscreenSourceReadTest, AnAppTooSlowForTheTimeOutIsUnavailableOnVirtualTime) {
    change([&](sim::SimState& state) {
        sim::AppAccessibility slow{s.player};
        slow.responseSeconds = 0.2;
        state.setAccessibility(slow);
    });
    const double before = clock().uptimeSeconds();
    EXPECT_EQ(failureOf([&] { Source::windows(s.player); }), unavailable);
    EXPECT_NEAR(clock().uptimeSeconds() - before, NativeFullscreenCaptureSource::kMessagingTimeoutSeconds, 1e-6);
}

}  // namespace
