#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/NativeFullscreenCompositionProbe.h"
#include "platform/tasks/Clock.h"
#include "platform/types/CocoaError.h"
#include "tests/support/PinnedCapCutScene.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

namespace Probe = NativeFullscreenCompositionProbe;
using json = nlohmann::json;
using platform::CocoaError;

const platform::Rect kAuxiliaryOffset{100, 200, 300, 200};

// The pinned CapCut in native fullscreen on its Space of a second, owned
// display (630 by 1134 points at scale 2), with one AXWindow/AXUnknown
// window of its own over the fullscreen window.
struct CompositionScene {
    uint32_t physical = 1, owned = 0, source = 0, auxiliary = 0;
    int32_t capcut = 0;
    uint64_t space = 0;
    platform::Rect bounds;

    static CompositionScene build(sim::SimState& state) {
        CompositionScene s;
        sim::Display display;
        display.mode = {630, 1134, 1260, 2268, 1};
        s.owned = state.addDisplay(display);
        s.bounds = state.display(s.owned)->bounds;
        const auto pinned = PinnedCapCutScene::build(state, s.owned, s.bounds, s.auxiliaryFrame());
        s.space = pinned.space;
        s.capcut = pinned.capcut;
        s.source = pinned.source;
        s.auxiliary = pinned.auxiliary;
        return s;
    }
    platform::Rect auxiliaryFrame() const {
        return {bounds.x + kAuxiliaryOffset.x, bounds.y + kAuxiliaryOffset.y, kAuxiliaryOffset.width, kAuxiliaryOffset.height};
    }
};

class CompositionProbeTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        s = simulatedMac().transact([](sim::SimState& state) { return CompositionScene::build(state); });
        const auto& pins = Probe::pinnedSource();
        ASSERT_EQ(s.capcut, pins.pid);
        ASSERT_EQ(simulatedMac().read().app(s.capcut)->birth, pins.birth);
        ASSERT_EQ(s.source, pins.window);
        ASSERT_EQ(s.space, pins.space);
        configuration.width = 1260;
        configuration.height = 2268;
    }
    void fault(const std::string& operation, sim::FaultEffect effect, json value, uint32_t skip = 0, uint32_t count = 1) {
        simulatedMac().transact(
            [&](sim::SimState& state) { SimScenario::addFault(state, operation, effect, std::move(value), skip, count); });
    }
    Probe::Validate validate() const {
        const Rect frame{s.bounds.x, s.bounds.y, s.bounds.width, s.bounds.height};
        return [frame] { return std::pair{frame, frame}; };
    }
    Probe::Snapshot census() const { return Probe::snapshot(s.physical, s.owned, validate()); }
    // The run's error, empty when it completed; every written file in order.
    std::string runProbe() {
        try {
            runTask(Probe::run(
                s.physical, s.owned, configuration, validate(),
                [this](std::string_view bytes, const std::string& name) { written.emplace_back(name, std::string(bytes)); }));
        } catch (const Probe::Failure& failure) {
            return failure.what();
        }
        return "";
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& [name, bytes] : written) all.push_back(name);
        return all;
    }
    std::string file(const std::string& name) const {
        const auto found = std::find_if(written.begin(), written.end(), [&](const auto& item) { return item.first == name; });
        return found == written.end() ? std::string() : found->second;
    }

    CompositionScene s;
    platform::CaptureStreamConfiguration configuration;
    std::vector<std::pair<std::string, std::string>> written;
};

std::optional<int64_t> cocoaCode(const std::function<void()>& body) {
    try {
        body();
    } catch (const CocoaError& error) {
        return error.code();
    }
    return std::nullopt;
}

Probe::Row censusRow(uint32_t id, std::optional<std::string> role = "AXWindow",
                     std::optional<std::string> subrole = "AXUnknown") {
    Probe::Row made;
    made.id = id;
    made.pid = Probe::pinnedSource().pid;
    made.alpha = 1;
    made.storeType = 2;
    made.onscreen = true;
    made.frame = {10, 10, 100, 100};
    made.axMatchCount = 1;
    made.axRole = std::move(role);
    made.axSubrole = std::move(subrole);
    return made;
}

TEST(CompositionRecordsTest, RowsDifferByEverythingButTheirStackingPosition) {
    const Probe::Row base = censusRow(7);
    Probe::Row restacked = base;
    restacked.cgAllListIndex = 12;
    EXPECT_EQ(base, restacked);
    const std::vector<std::pair<const char*, std::function<void(Probe::Row&)>>> changes = {
        {"alpha", [](Probe::Row& r) { r.alpha = 0.5; }},
        {"layer", [](Probe::Row& r) { r.layer = 3; }},
        {"frame", [](Probe::Row& r) { r.frame.x += 1; }},
        {"onscreen", [](Probe::Row& r) { r.onscreen = false; }},
        {"axMatchCount", [](Probe::Row& r) { r.axMatchCount = 2; }},
        {"axWindowsStatus", [](Probe::Row& r) { r.axWindowsStatus = -25204; }},
        {"axRole", [](Probe::Row& r) { r.axRole.reset(); }},
        {"axSubrole", [](Probe::Row& r) { r.axSubrole = "AXDialog"; }},
    };
    for (const auto& [field, change] : changes) {
        Probe::Row changed = base;
        change(changed);
        EXPECT_NE(base, changed) << field;
    }
}

TEST(CompositionRecordsTest, ACensusFileIsCompactWithPairedRectanglesAndNoAbsentRoles) {
    Probe::Snapshot census{{0, 0, 630, 1134}, {1512, 0, 630, 1134}, {{1, 0, {0, 0, 1512, 982}, 1512, 982, 3024, 1964, 4}}};
    census.samePIDWindows = {censusRow(9, std::nullopt, std::nullopt)};
    const std::string bytes = census.encoded();
    EXPECT_EQ(bytes.find_first_of(" \n"), std::string::npos);
    const auto parsed = json::parse(bytes);
    EXPECT_EQ(parsed["viewport"], json::parse("[[1512,0],[630,1134]]"));
    EXPECT_FALSE(parsed["samePIDWindows"][0].contains("axRole"));
    EXPECT_FALSE(parsed["samePIDWindows"][0].contains("axSubrole"));
    EXPECT_EQ(Probe::Snapshot::fromJson(parsed), census);
    census.frame.width = std::numeric_limits<double>::infinity();
    EXPECT_ANY_THROW(census.encoded()) << "no JSON number holds an infinite size";
    EXPECT_STREQ(Probe::Failure("B-full-screenshot", "why").what(), "Composition diagnostic held at B-full-screenshot: why");
}

TEST(CompositionRecordsTest, TheAuxiliaryWindowIsTheOneExactUnknownWindowAndDialogsStay) {
    const Rect viewport{0, 0, 500, 500};
    Probe::Row dialog = censusRow(21, "AXWindow", "AXDialog");
    Probe::Row twice = censusRow(22);
    twice.axMatchCount = 2;
    Probe::Row off = censusRow(23);
    off.frame = {600, 0, 100, 100};
    Probe::Row source = censusRow(Probe::pinnedSource().window);
    const std::vector<Probe::Row> rows{source, dialog, censusRow(20), twice, off};
    EXPECT_EQ(Probe::overlay(rows, viewport).id, 20u);
    const auto retained = Probe::retainedOverlapping(rows, censusRow(20), viewport);
    std::vector<uint32_t> ids;
    for (const auto& kept : retained) ids.push_back(kept.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{21, 22})) << "neither the source, the auxiliary nor a window off the viewport";
    ASSERT_EQ(Probe::retainedDialogs(retained).size(), 1u);
    EXPECT_EQ(Probe::retainedDialogs(retained)[0].id, 21u);
    for (const auto& [candidates, count] : std::vector<std::pair<std::vector<Probe::Row>, std::string>>{
             {{censusRow(20), censusRow(24)}, "2"}, {{dialog, twice}, "0"}}) {
        try {
            Probe::overlay(candidates, viewport);
            ADD_FAILURE() << "selected from " << count;
        } catch (const Probe::Failure& failure) {
            EXPECT_EQ(failure.stage(), "auxiliary-selection");
            EXPECT_EQ(failure.reason(), "Expected exactly one exact AXWindow/AXUnknown overlapping surface; found " + count +
                                            ". Dialogs and unmatched windows were not excluded.");
        }
    }
}

TEST(CompositionRecordsTest, TheCommandLineAdmitsOnlyTheWholeRequestForThePinnedSource) {
    const auto& pins = Probe::pinnedSource();
    const std::vector<std::string> whole{"VantoroMac",
                                         "--probe-capture",
                                         "--native-spaces",
                                         "--retina-phone",
                                         "--probe-owned-fullscreen-only",
                                         "1",
                                         "2",
                                         "3",
                                         "--capture-file",
                                         "c",
                                         "--matched-frames-dir",
                                         "d",
                                         "--probe-capcut-composition"};
    EXPECT_FALSE(cocoaCode([&] { Probe::admitted(whole, pins.pid, pins.window, pins.birth); }));
    const auto without = [&](const std::string& option) {
        auto arguments = whole;
        std::erase(arguments, option);
        return arguments;
    };
    const auto with = [&](const std::string& option) {
        auto arguments = whole;
        arguments.push_back(option);
        return arguments;
    };
    for (const auto& arguments : {with("--probe-capcut-composition"), without("--capture-file"), without("--matched-frames-dir"),
                                  with("--physical"), with("--probe-native-display-route")}) {
        EXPECT_EQ(cocoaCode([&] { Probe::admitted(arguments, pins.pid, pins.window, pins.birth); }), 1570);
    }
    EXPECT_EQ(cocoaCode([&] { Probe::admitted(whole, pins.pid, pins.window, pins.birth + 1); }), 1570)
        << "a process that reused the pid";
}

TEST_F(CompositionProbeTest, ACensusListsTheSourceProcessWindowsWithWhatAccessibilitySays) {
    const auto taken = census();
    ASSERT_EQ(taken.displays.size(), 2u);
    EXPECT_EQ(taken.displays[1].id, s.owned);
    EXPECT_EQ(taken.displays[1].pixelWidth, 1260);
    ASSERT_EQ(taken.samePIDWindows.size(), 2u);
    const auto& front = taken.samePIDWindows[0];
    EXPECT_EQ(front.id, s.auxiliary);
    EXPECT_EQ(front.axRole, "AXWindow");
    EXPECT_EQ(front.axSubrole, "AXUnknown");
    EXPECT_EQ(front.axMatchCount, 1);
    EXPECT_EQ(front.axWindowsStatus, 0);
    EXPECT_TRUE(front.onscreen);
    EXPECT_EQ(front.alpha, 1);
    simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = false; });
    for (const auto& untrusted : census().samePIDWindows) {
        EXPECT_EQ(untrusted.axWindowsStatus, -1);
        EXPECT_EQ(untrusted.axMatchCount, 0);
        EXPECT_FALSE(untrusted.axRole);
    }
}

TEST_F(CompositionProbeTest, ACensusRefusesWhatItCannotReadExactly) {
    const json source = {{"kCGWindowNumber", s.source}, {"kCGWindowOwnerPID", s.capcut},
                         {"kCGWindowLayer", 0},         {"kCGWindowAlpha", 1},
                         {"kCGWindowStoreType", 2},     {"kCGWindowBounds", {{"X", 0}, {"Y", 0}, {"Width", 10}, {"Height", 10}}}};
    const auto other = [](json number) { return json{{"kCGWindowNumber", number}, {"kCGWindowOwnerPID", 77}}; };
    json sourceWithoutBounds = source;
    sourceWithoutBounds.erase("kCGWindowBounds");
    const std::vector<std::pair<const char*, json>> lists = {
        {"an empty list", json::array()},
        {"a window number of 0", {source, other(0)}},
        {"a fractional number", {source, other(1.5)}},
        {"a number past 32 bits", {source, other(4294967296.0)}},
        {"a Boolean number", {source, other(true)}},
        {"no number", {source, json{{"kCGWindowOwnerPID", 77}}}},
        {"one number twice", {source, other(s.source)}},
        {"a source window without bounds", {sourceWithoutBounds}},
    };
    for (const auto& [what, list] : lists) {
        fault("windowList", sim::FaultEffect::returnValue, list);
        EXPECT_EQ(cocoaCode([&] { census(); }), 1560) << what;
        simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });
    }
    json otherWithoutBounds = other(500);
    fault("windowList", sim::FaultEffect::returnValue, {source, otherWithoutBounds});
    EXPECT_EQ(census().samePIDWindows.size(), 1u) << "another process's bounds are not the census's business";
    simulatedMac().transact([](sim::SimState& state) { state.addDisplay(sim::Display{}); });
    EXPECT_EQ(cocoaCode([&] { census(); }), 1560) << "three displays";
}

TEST_F(CompositionProbeTest, ACompleteRunWritesSixFilesAndThePicturesDifferOnlyInsideTheExcludedWindow) {
    ASSERT_EQ(runProbe(), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"composition-before.json", "composition-after-B.json", "composition-B-full.png",
                                                 "composition-after-C.json", "composition-C-excluded.png",
                                                 "composition-comparison.json"}));
    const auto report = json::parse(file("composition-comparison.json"));
    EXPECT_EQ(report["auxiliaryWindow"], s.auxiliary);
    EXPECT_EQ(report["auxiliaryAXSubrole"], "AXUnknown");
    EXPECT_EQ(report["sourceSpace"], s.space);
    EXPECT_FALSE(report.contains("completed"));
    ASSERT_EQ(report["samples"].size(), 2u);
    EXPECT_EQ(report["samples"][0]["excludedWindowIDs"], json::array());
    EXPECT_EQ(report["samples"][1]["excludedWindowIDs"], json::array({s.auxiliary}));
    EXPECT_EQ(report["samples"][1]["variant"], "C-exclude-exact-auxiliary");
    EXPECT_EQ(report["samples"][0]["sampleAttachments"]["contentRect"], json::array({0, 0, 630, 1134}));

    QImage full, excluded;
    ASSERT_TRUE(full.loadFromData(QByteArray::fromStdString(file("composition-B-full.png")), "PNG"));
    ASSERT_TRUE(excluded.loadFromData(QByteArray::fromStdString(file("composition-C-excluded.png")), "PNG"));
    ASSERT_EQ(full.size(), QSize(1260, 2268));
    ASSERT_EQ(excluded.size(), full.size());
    // The auxiliary window in pixels (two per point), with a pixel of slack
    // for the chroma that two neighbouring pixels share.
    const QRect window(2 * int(kAuxiliaryOffset.x) - 1, 2 * int(kAuxiliaryOffset.y) - 1, 2 * int(kAuxiliaryOffset.width) + 2,
                       2 * int(kAuxiliaryOffset.height) + 2);
    int64_t inside = 0, outside = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            if (full.pixel(x, y) == excluded.pixel(x, y)) continue;
            ++(window.contains(x, y) ? inside : outside);
        }
    }
    EXPECT_GT(inside, 0) << "screenshot C shows what lies under the excluded window";
    EXPECT_EQ(outside, 0);
}

TEST_F(CompositionProbeTest, AWindowThatMovesBetweenThePassesHoldsTheRunAtThatCensus) {
    // The window list's fourth read is the census before screenshot C.
    auto moved = s.auxiliaryFrame();
    moved.x += 10;
    fault("windowList", sim::FaultEffect::mutate,
          json::array({{{"command", "moveWindow"},
                        {"window", s.auxiliary},
                        {"frame", {{"x", moved.x}, {"y", moved.y}, {"width", moved.width}, {"height", moved.height}}}}}),
          3);
    EXPECT_EQ(runProbe(), "Composition diagnostic held at C-excluded-before-census: Multiple validation errors occurred.");
    EXPECT_EQ(names(), (std::vector<std::string>{"composition-before.json", "composition-after-B.json", "composition-B-full.png",
                                                 "composition-failure.json"}));
    const auto failure = json::parse(file("composition-failure.json"));
    EXPECT_EQ(failure["completed"], false);
    EXPECT_EQ(failure["stage"], "C-excluded-before-census");
    EXPECT_EQ(failure["sourceWindow"], s.source);
    EXPECT_NE(file("composition-failure.json").find("\n"), std::string::npos) << "indented";
}

TEST_F(CompositionProbeTest, StagesStopWhereTheirRequestOrCheckFails) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string held;
    };
    const std::vector<Case> cases = {
        {"shareable content that never answers",
         [&] {
             fault("screenCaptureShareableContent", sim::FaultEffect::returnValue, {{"reply", "silent"}});
         },
         "shareable-content: The file could not be opened."},
        {"shareable content that answers nothing",
         [&] {
             fault("screenCaptureShareableContent", sim::FaultEffect::returnValue, {{"reply", "empty"}});
         },
         "shareable-content: The file could not be opened."},
        {"another app behind the pinned pid",
         [&] {
             simulatedMac().transact([&](sim::SimState& state) {
                 for (auto& app : state.apps) {
                     if (app.pid == s.capcut) app.executablePath = "/Applications/Other/CapCut.app/Contents/MacOS/CapCut";
                 }
             });
         },
         "source-admission: A mandatory value is missing."},
        {"a screenshot that never answers",
         [&] {
             fault("screenCaptureScreenshot", sim::FaultEffect::returnValue, {{"reply", "silent"}}, 1);
         },
         "C-excluded-screenshot: The file could not be opened."},
        {"filters that disagree",
         [&] {
             fault("screenCaptureContentFilter", sim::FaultEffect::returnValue, {{"includesMenuBar", false}}, 1);
         },
         "filter-configuration: Multiple validation errors occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });
        written.clear();
        c.arrange();
        const double before = platform::Clock::current().uptimeSeconds();
        EXPECT_EQ(runProbe(), "Composition diagnostic held at " + c.held);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back().first, "composition-failure.json");
        if (std::string(c.name) == "shareable content that never answers") {
            EXPECT_GE(platform::Clock::current().uptimeSeconds() - before, 3.0) << "after the 3 s limit";
            EXPECT_EQ(names(), std::vector<std::string>{"composition-failure.json"});
        }
        simulatedMac().transact([&](sim::SimState& state) {
            for (auto& app : state.apps) {
                if (app.pid == s.capcut) app.executablePath = Probe::kSourceExecutable;
            }
        });
    }
}

TEST_F(CompositionProbeTest, AProductionStreamWithASourceRectangleIsNeverScreenshot) {
    configuration.sourceRect = {0, 0, 100, 100};
    EXPECT_EQ(runProbe(), "Composition diagnostic held at shareable-window-binding: Multiple validation errors occurred.");
    EXPECT_EQ(names(), (std::vector<std::string>{"composition-before.json", "composition-failure.json"}));
}

}  // namespace
}  // namespace vantoro::testing
