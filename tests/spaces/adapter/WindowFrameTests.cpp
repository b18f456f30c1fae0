#include <gtest/gtest.h>

#include "native/SpacesRuntime/adapter/NativeFrameWriteSequence.h"
#include "platform/types/AXError.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;
using Effect = sim::FaultEffect;
using nlohmann::json;

const Rect kStart{100, 100, 800, 600};

class WindowFrameTest : public AdapterScenarioTest {
protected:
    void SetUp() override {
        AdapterScenarioTest::SetUp();
        adapter.snapshot();
        window = scenario.editorWindow(scenario.first);
    }

    std::optional<NativeSpaceFailure> trySetFrame(const Rect& target, std::optional<FrameBox> expectedInitial = std::nullopt) {
        try {
            runTask(adapter.setFrame(window, target, scenario.d1, expectedInitial, [] { return true; }));
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }
    platform::Rect frameNow() { return simulatedMac().read().window(scenario.first)->frame; }
    void setWindow(const std::function<void(sim::Window&)>& edit) {
        change([&](sim::SimState& state) {
            for (auto& w : state.windows) {
                if (w.number == scenario.first) edit(w);
            }
        });
    }
    // A write that would be consumed by this rule; still there means nothing was written.
    void watchWrites() { fault("axSetAttribute", Effect::fail, platform::AXError::failure); }
    bool wrote() { return !simulatedMac().read().hasFault("axSetAttribute"); }
    // From the size write on, the app keeps resizing the window by a point on
    // each of its next `reads` accessibility answers.
    void resizesAfterTheSizeWrite(uint32_t reads) {
        const json grow = json::array({{{"command", "growWindow"}, {"window", scenario.first}, {"width", 1}, {"height", 0}}});
        fault("axSetAttribute", Effect::mutate,
              json::array({{{"command", "addFault"}, {"operation", "axAttribute"}, {"effect", "mutate"}, {"value", grow},
                            {"count", reads}}}));
    }

    NativeSpaceAdapter adapter{NativeSpacePolicy::ownerQualification, std::nullopt};
    Window window;
};

TEST_F(WindowFrameTest, ReadsFrameCapabilitiesPresentationAndWindowServerBounds) {
    EXPECT_EQ(adapter.frame(window), kStart);
    EXPECT_EQ(adapter.frameReadbackCG(window), kStart);
    EXPECT_EQ(adapter.frameCapabilities(window), (NativeFrameCapabilities{true, true}));
    setWindow([](sim::Window& w) { w.sizeSettable = false; });
    EXPECT_EQ(adapter.frameCapabilities(window), (NativeFrameCapabilities{true, false}));
    const auto presentation = adapter.windowPresentation(window);
    EXPECT_EQ(presentation.space, (Space{scenario.d1, 1, true}));
    EXPECT_EQ(presentation.current, scenario.d1);
    EXPECT_TRUE(presentation.selected());
    fault("axAttributeSettable", Effect::fail, platform::AXError::cannotComplete);
    EXPECT_EQ(failureOf([&] { adapter.frameCapabilities(window); }),
              NativeSpaceFailure::ax("AXPositionSettable", platform::AXError::cannotComplete));
}

TEST_F(WindowFrameTest, PresentationAndReadbackRefuseAnUnclearWindow) {
    // The window changes Space between the two presentation reads.
    fault("windowList", Effect::mutate,
          json::array({{{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d2}}}), 1);
    EXPECT_EQ(failureOf([&] { adapter.windowPresentation(window); }), Case::identityChanged);
    const json row{{"kCGWindowNumber", scenario.first}, {"kCGWindowOwnerPID", scenario.editor}, {"kCGWindowLayer", 0},
                   {"kCGWindowBounds", {{"X", 100}, {"Y", 100}, {"Width", 800}, {"Height", 600}}}};
    json layered = row;
    layered["kCGWindowLayer"] = 3;
    for (const json& rows : {json::array({row, row}), json::array({layered}), json::array()}) {
        fault("windowList", Effect::returnValue, rows);
        EXPECT_EQ(failureOf([&] { adapter.frameReadbackCG(window); }), Case::identityChanged) << rows.dump();
    }
}

TEST_F(WindowFrameTest, TheFrameReadChecksThePositionBeforeItReadsTheSize) {
    struct Variant {
        const char* name;
        int32_t positionStatus;
        json position;
        int32_t sizeStatus;
        json size;
        NativeSpaceFailure expected;
    };
    const json point{{"x", 1}, {"y", 2}};
    const std::vector<Variant> variants = {
        {"no position, size unreadable", 0, nullptr, platform::AXError::cannotComplete, nullptr, NativeSpaceFailure(Case::unsupported)},
        {"position unreadable", platform::AXError::failure, nullptr, platform::AXError::cannotComplete, nullptr,
         NativeSpaceFailure::ax("AXPosition", platform::AXError::failure)},
        {"size unreadable", 0, point, platform::AXError::cannotComplete, nullptr,
         NativeSpaceFailure::ax("AXSize", platform::AXError::cannotComplete)},
        {"no size", 0, point, 0, nullptr, NativeSpaceFailure(Case::unsupported)},
        // A value of the wrong kind is judged once both are read.
        {"position not a point, size unreadable", 0, "here", platform::AXError::cannotComplete, nullptr,
         NativeSpaceFailure::ax("AXSize", platform::AXError::cannotComplete)},
    };
    for (const auto& variant : variants) {
        change([](sim::SimState& state) { state.accessibility.clear(); });
        answer(scenario.editor, scenario.first, "AXPosition", variant.positionStatus, variant.position);
        answer(scenario.editor, scenario.first, "AXSize", variant.sizeStatus, variant.size);
        EXPECT_EQ(failureOf([&] { adapter.frame(window); }), variant.expected) << variant.name;
    }
}

TEST_F(WindowFrameTest, APresentationWhoseWindowListCannotBeCopiedIsAChangedIdentity) {
    fault("windowList", Effect::fail);
    EXPECT_EQ(failureOf([&] { adapter.windowPresentation(window); }), Case::identityChanged);
    fault("windowList", Effect::returnValue, json::array({1, 2}));
    EXPECT_EQ(failureOf([&] { adapter.windowPresentation(window); }), Case::identityChanged);
    // The window-server frame read keeps its own rule for the same failure.
    fault("windowList", Effect::fail);
    EXPECT_EQ(failureOf([&] { adapter.frameReadbackCG(window); }), Case::unsupported);
}

// What the adapter's frame write does to the window in the simulated Mac.
struct FrameWrite {
    const char* name;
    Rect target;
    std::function<void(sim::Window&)> window;
    platform::Rect after;
};

TEST_F(WindowFrameTest, WritesSizeThenPositionAndOnlyWhatDiffers) {
    const std::vector<FrameWrite> cases{
        {"both", {10, 30, 700, 500}, {}, {10, 30, 700, 500}},
        {"size only", {100, 100, 600, 400}, [](sim::Window& w) { w.positionSettable = false; }, {100, 100, 600, 400}},
        {"position only, size fixed", {200, 150, 800, 600}, [](sim::Window& w) { w.sizeSettable = false; }, {200, 150, 800, 600}},
        // The app clamps the size; it is stable, so the position follows and the caller's read-back decides.
        {"clamped", {10, 30, 700, 500}, [](sim::Window& w) { w.maximumWidth = 640; }, {10, 30, 640, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setWindow([&](sim::Window& w) {
            w.frame = {100, 100, 800, 600};
            w.positionSettable = w.sizeSettable = true;
            w.maximumWidth = 0;
            if (c.window) c.window(w);
        });
        const auto failure = trySetFrame(c.target, FrameBox::from(kStart));
        EXPECT_FALSE(failure) << failure->what();
        EXPECT_EQ(frameNow(), c.after);
    }
}

TEST_F(WindowFrameTest, NothingIsWrittenWhenTheFrameCannotOrNeedNotChange) {
    watchWrites();
    EXPECT_FALSE(trySetFrame(kStart));
    setWindow([](sim::Window& w) { w.sizeSettable = false; });
    EXPECT_EQ(trySetFrame({100, 100, 600, 400}), Case::unsupported);
    setWindow([](sim::Window& w) { w.sizeSettable = true; w.positionSettable = false; });
    EXPECT_EQ(trySetFrame({0, 100, 800, 600}), Case::unsupported);
    EXPECT_EQ(trySetFrame({100, 100, 0, 600}), Case::unsupported);
    EXPECT_EQ(trySetFrame({100, 100, 600, 400}, FrameBox{100.5, 100, 800, 600}),
              NativeSpaceFailure::frameInitialChanged(FrameBox{100.5, 100, 800, 600}, FrameBox::from(kStart)));
    // A window also shown on another desktop, or not in its Space alone, is not written.
    EXPECT_EQ(failureOf([&] {
                  runTask(adapter.setFrame(window, {0, 0, 500, 500}, scenario.d2, std::nullopt, [] { return true; }));
              }),
              Case::cancelled);
    EXPECT_EQ(failureOf([&] {
                  runTask(adapter.setFrame(window, {0, 0, 500, 500}, scenario.d1, std::nullopt, [] { return false; }));
              }),
              Case::cancelled);
    EXPECT_FALSE(wrote());
    EXPECT_EQ(frameNow(), (platform::Rect{100, 100, 800, 600}));
}

TEST_F(WindowFrameTest, ARefusedWriteIsReportedAndNotRetried) {
    fault("axSetAttribute", Effect::fail, platform::AXError::cannotComplete);
    EXPECT_EQ(trySetFrame({10, 30, 700, 500}), NativeSpaceFailure::ax("AXSize", platform::AXError::cannotComplete));
    EXPECT_EQ(frameNow(), (platform::Rect{100, 100, 800, 600}));
    fault("axSetAttribute", Effect::fail, platform::AXError::cannotComplete);
    EXPECT_EQ(trySetFrame({10, 30, 800, 600}), NativeSpaceFailure::ax("AXPosition", platform::AXError::cannotComplete));
}

TEST_F(WindowFrameTest, ASizeThatSettlesLateIsFollowedByThePosition) {
    resizesAfterTheSizeWrite(40);
    const auto started = platform::Clock::current().uptimeSeconds();
    EXPECT_FALSE(trySetFrame({10, 30, 700, 500}));
    EXPECT_EQ(frameNow(), (platform::Rect{10, 30, 740, 500}));
    // More than the three settle reads of a size that arrives at once.
    EXPECT_GT(platform::Clock::current().uptimeSeconds() - started, 0.2);
}

TEST_F(WindowFrameTest, ASizeThatNeverSettlesEndsUnknownWithoutAPositionWrite) {
    resizesAfterTheSizeWrite(10'000);
    const auto started = platform::Clock::current().uptimeSeconds();
    EXPECT_EQ(trySetFrame({10, 30, 700, 500}), Case::unknown);
    EXPECT_EQ(frameNow().x, 100);
    // Twelve reads, each after a 50 ms pause.
    EXPECT_GE(platform::Clock::current().uptimeSeconds() - started, 0.6);
    EXPECT_LT(platform::Clock::current().uptimeSeconds() - started, 0.7);
}

// The write sequence alone, on scripted reads.
class FrameWriteSequenceTest : public VantoroTest {
protected:
    NativeFrameWriteSequence::Steps steps(std::vector<Rect> reads) {
        NativeFrameWriteSequence::Steps s;
        s.read = [this, reads] {
            const Rect next = reads.at(std::min(readCount, reads.size() - 1));
            ++readCount;
            return next;
        };
        s.proveDispatch = [this](const Rect& r) { log.push_back("prove " + std::to_string(int(r.width))); };
        s.writeSize = [this](const platform::Size& size) { log.push_back("size " + std::to_string(int(size.width))); };
        s.writePosition = [this](const platform::Point& p) { log.push_back("position " + std::to_string(int(p.x))); };
        s.valid = [] { return true; };
        s.pause = [] { return platform::Clock::current().pause(std::chrono::milliseconds(50)); };
        s.drain = [] { return platform::Clock::current().pause(std::chrono::milliseconds(1)); };
        return s;
    }
    std::optional<NativeSpaceFailure> apply(const Rect& target, std::vector<Rect> reads) {
        try {
            runTask(NativeFrameWriteSequence::apply(target, {true, true}, std::nullopt, steps(std::move(reads))));
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }
    size_t readCount = 0;
    std::vector<std::string> log;
};

TEST_F(FrameWriteSequenceTest, AFrameThatMovesAfterSettlingStopsBeforeThePosition) {
    const Rect a{0, 0, 800, 600}, b{0, 0, 700, 500}, moved{5, 0, 700, 500};
    // F0, F1, three settle reads, R, then F2 differs from R.
    EXPECT_EQ(apply({10, 10, 700, 500}, {a, a, b, b, b, b, moved}),
              NativeSpaceFailure::frameDispatchChanged(FrameBox::from(b), FrameBox::from(moved)));
    EXPECT_EQ(log, (std::vector<std::string>{"prove 800", "size 700"}));
}

TEST_F(FrameWriteSequenceTest, ASizeSettlesOnThreeEqualReadsAndNeverAfterTwelve) {
    const Rect a{0, 0, 800, 600}, b{0, 0, 700, 500};
    EXPECT_FALSE(apply({10, 10, 700, 500}, {a, a, {0, 0, 750, 550}, b, b, b}));
    EXPECT_EQ(readCount, 8u);  // F0, F1, four settle reads, R, F2
    EXPECT_EQ(log, (std::vector<std::string>{"prove 800", "size 700", "prove 700", "position 10"}));
    // Sizes that alternate never settle: twelve reads, then unknown.
    std::vector<Rect> alternating{a, a};
    for (int i = 0; i < 20; ++i) alternating.push_back(i % 2 ? a : b);
    readCount = 0;
    log.clear();
    EXPECT_EQ(apply({10, 10, 700, 500}, alternating), Case::unknown);
    EXPECT_EQ(readCount, 14u);
    EXPECT_EQ(log, (std::vector<std::string>{"prove 800", "size 700"}));
}

}  // namespace
