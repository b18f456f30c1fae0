#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensus.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensusFailure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/adapter/NativeSpaceIdentityReport.h"
#include "platform/types/AXError.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/support/DirectorySyncFailure.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;
using sim::FaultEffect;
using sim::SimState;
using Case = NativeSpaceFailure::Case;

namespace {

NativeSpaceCensusEntry censusEntry(uint32_t id, std::vector<uint64_t> spaces, std::optional<bool> onscreen, int32_t pid = 7) {
    return NativeSpaceCensusEntry{id, pid, std::move(spaces), onscreen};
}

TEST(NativeSpaceCensusTest, SubroleCodes) {
    EXPECT_EQ(NativeSpaceCensus::subroleCode(std::nullopt), 0);
    EXPECT_EQ(NativeSpaceCensus::subroleCode("AXStandardWindow"), 1);
    EXPECT_EQ(NativeSpaceCensus::subroleCode("AXDialog"), 2);
    EXPECT_EQ(NativeSpaceCensus::subroleCode("AXSystemDialog"), 3);
    EXPECT_EQ(NativeSpaceCensus::subroleCode("AXFloatingWindow"), 4);
    EXPECT_EQ(NativeSpaceCensus::subroleCode("axstandardwindow"), -1);
}

TEST(NativeSpaceCensusTest, HiddenOnAVisitedDesktop) {
    const std::set<uint64_t> ordinary{1, 2};
    EXPECT_TRUE(NativeSpaceCensus::hiddenOnVisitedDesktop({1}, ordinary, false, 1, std::nullopt)) << "its desktop is shown";
    EXPECT_FALSE(NativeSpaceCensus::hiddenOnVisitedDesktop({1}, ordinary, true, 1, std::nullopt)) << "on screen";
    EXPECT_FALSE(NativeSpaceCensus::hiddenOnVisitedDesktop({1}, ordinary, std::nullopt, 1, std::nullopt)) << "unknown";
    EXPECT_FALSE(NativeSpaceCensus::hiddenOnVisitedDesktop({1, 2}, ordinary, false, 1, std::nullopt)) << "two Spaces";
    EXPECT_FALSE(NativeSpaceCensus::hiddenOnVisitedDesktop({3}, ordinary, false, 3, std::nullopt)) << "not a desktop";
    EXPECT_TRUE(NativeSpaceCensus::hiddenOnVisitedDesktop({1}, ordinary, false, 2, std::set<uint64_t>{1})) << "seen before";
    EXPECT_FALSE(NativeSpaceCensus::hiddenOnVisitedDesktop({1}, ordinary, false, 2, std::set<uint64_t>{2}));
}

TEST(NativeSpaceCensusTest, CachedHiddenRequiresEveryCandidateRemembered) {
    const std::set<uint64_t> ordinary{1, 2};
    const uint64_t epoch = 99;
    const NativeSpaceHiddenWindows cache{{Window{10, 7, epoch}, {1}}, {Window{11, 7, epoch}, {2}}};
    EXPECT_EQ(NativeSpaceCensus::cachedHiddenRequired({censusEntry(10, {1}, false), censusEntry(11, {2}, false)}, epoch, ordinary,
                                                      cache),
              (std::set<Window>{{10, 7, epoch}, {11, 7, epoch}}));
    EXPECT_FALSE(NativeSpaceCensus::cachedHiddenRequired({censusEntry(10, {1}, false), censusEntry(11, {2}, true)}, epoch,
                                                         ordinary, cache))
        << "one candidate on screen";
    EXPECT_FALSE(NativeSpaceCensus::cachedHiddenRequired({censusEntry(10, {2}, false)}, epoch, ordinary, cache))
        << "another Space";
    EXPECT_FALSE(NativeSpaceCensus::cachedHiddenRequired({censusEntry(10, {1}, false)}, epoch + 1, ordinary, cache))
        << "another process";
    EXPECT_FALSE(NativeSpaceCensus::cachedHiddenRequired({censusEntry(10, {1}, false)}, 0, ordinary, cache));
    EXPECT_FALSE(NativeSpaceCensus::cachedHiddenRequired({}, epoch, ordinary, cache));
    EXPECT_FALSE(NativeSpaceCensus::cachedHiddenRequired({censusEntry(10, {1}, false), censusEntry(10, {1}, false)}, epoch,
                                                         ordinary, cache));
    std::vector<NativeSpaceCensusEntry> many;
    NativeSpaceHiddenWindows large;
    for (uint32_t id = 1; id <= 49; ++id) {
        many.push_back(censusEntry(id, {1}, false));
        large[Window{id, 7, epoch}] = {1};
    }
    EXPECT_FALSE(NativeSpaceCensus::cachedHiddenRequired(many, epoch, ordinary, large)) << "49 candidates";
    many.pop_back();
    EXPECT_TRUE(NativeSpaceCensus::cachedHiddenRequired(many, epoch, ordinary, large));
}

TEST(NativeSpaceCensusTest, ActionableWindowsAreBoundAndOnOneDesktop) {
    const Window a{1, 7, 9}, b{2, 7, 9}, c{3, 7, 9}, d{4, 7, 9};
    const auto element = platform::AXUIElement::window(7, 9, 1);
    const NativeSpaceBindings bindings{{a, element}, {b, element}, {c, element}, {d, element}};
    const Membership membership{{a, {1}}, {b, {1, 2}}, {c, {5}}};
    EXPECT_EQ(NativeSpaceCensus::actionable(membership, bindings, {1, 2}), std::set<Window>{a});
}

TEST(NativeSpaceCensusTest, ReceiptRecordsKeepTheirFieldOrderAndLeaveOutWhatIsAbsent) {
    EXPECT_EQ(platform::JsonWriter::write(censusEntry(5, {}, std::nullopt).toJson()), R"({"id":5,"pid":7,"spaces":[]})");
    EXPECT_EQ(platform::JsonWriter::write(NativeSpaceIdentityReport{1, 5, std::nullopt, std::nullopt, {{1}}, {{2}}, 1}.toJson()),
              R"({"format":1,"stage":5,"expected":[1],"observed":[2],"observedCount":1})");
    const NativeSpaceCensusFailure failure{1, 7, {censusEntry(5, {3}, true)}, {{5, -2}}};
    EXPECT_EQ(NativeSpaceCensusFailure::fromJson(json::parse(platform::JsonWriter::write(failure.toJson()))), failure);
    const auto decoded = NativeSpaceIdentityReport::fromJson(json{{"stage", 2}, {"format", 1}, {"pid", 4}, {"extra", true}});
    EXPECT_EQ(decoded, (NativeSpaceIdentityReport{1, 2, std::nullopt, 4, std::nullopt, std::nullopt, std::nullopt}));
}

class DesktopCensusTest : public AdapterScenarioTest {
protected:
    void switchTo(uint64_t space) {
        change([&](SimState& state) { state.setCurrentSpace(1, space); });
    }
};

TEST_F(DesktopCensusTest, CompletenessNeedsAnAdmissionObservation) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    EXPECT_EQ(failureOf([&] { adapter.requireCompleteDesktopCensus(1); }), Case::unsupported);
    adapter.snapshot();
    adapter.retireBindings();
    EXPECT_EQ(failureOf([&] { adapter.requireCompleteDesktopCensus(1); }), Case::unsupported);
}

TEST_F(DesktopCensusTest, UnmatchedWindowsOnTheDisplaysDesktopsFailTheCensusInWindowOrder) {
    uint32_t low = 0, high = 0, onOtherDisplay = 0;
    change([&](SimState& state) {
        state.nextWindowNumber = 812;
        high = SimScenario::addWindow(state, scenario.editor, {scenario.d3});
        state.nextWindowNumber = 77;
        low = SimScenario::addWindow(state, scenario.editor, {scenario.d2});
        sim::Display external;
        external.id = 2;
        external.uuid = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
        external.bounds = {1512, 0, 1920, 1080};
        state.displays.push_back(external);
        const uint64_t shown = state.addSpace(2, sim::SpaceType::ordinary);
        const uint64_t other = state.addSpace(2, sim::SpaceType::ordinary);
        state.setCurrentSpace(2, shown);
        onOtherDisplay = SimScenario::addWindow(state, scenario.editor, {other});
    });
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    adapter.snapshot();
    EXPECT_TRUE(adapter.censusUnresolved().count(scenario.editorWindow(onOtherDisplay)));
    const auto reason = [&](uint32_t id) {
        return "id=" + std::to_string(id) + ",pid=" + std::to_string(scenario.editor) +
               ",birth=" + std::to_string(scenario.editorBirth) + ",reason=1(AX-unmatched-ordinary)";
    };
    EXPECT_EQ(failureOf([&] { adapter.requireCompleteDesktopCensus(1); }),
              NativeSpaceFailure::censusEvidence(reason(low) + "; " + reason(scenario.elsewhere) + "; " + reason(high)))
        << "the unmatched window of display 2 is not display 1's concern";
    EXPECT_EQ(failureOf([&] { adapter.requireCompleteDesktopCensus(2); }), NativeSpaceFailure::censusEvidence(reason(onOtherDisplay)));
    EXPECT_TRUE(receipts("census-").empty()) << "the gate writes no receipt";
}

TEST_F(DesktopCensusTest, ACensusBindsWindowsOfVisitedDesktopsThroughKeptElements) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    adapter.beginDesktopCensus();
    adapter.snapshot();
    const Window first = scenario.editorWindow(scenario.first);
    const Window elsewhere = scenario.editorWindow(scenario.elsewhere);
    ASSERT_TRUE(adapter.censusBindings());
    EXPECT_EQ(adapter.censusBindings()->size(), 4u) << "both standard windows, the minimized one and the dialog";
    EXPECT_TRUE(adapter.censusUnresolved().count(elsewhere));

    switchTo(scenario.d2);
    adapter.snapshot();
    EXPECT_EQ(adapter.censusClassifications().at(first), 1) << "read through the element kept from desktop 1";
    EXPECT_EQ(adapter.censusClassifications().at(elsewhere), 1);
    EXPECT_TRUE(adapter.censusUnresolved().empty());
    EXPECT_EQ(adapter.actionableWindows(), (std::set<Window>{first, scenario.editorWindow(scenario.second), elsewhere}));
    EXPECT_EQ(adapter.visibleActionableWindows(), std::set<Window>{elsewhere});
    EXPECT_NO_THROW(adapter.requireCompleteDesktopCensus(1));

    adapter.discardDesktopCensus();
    EXPECT_FALSE(adapter.censusBindings());
    EXPECT_TRUE(adapter.bindings().empty());
    EXPECT_FALSE(adapter.admissionRaw());
    EXPECT_TRUE(adapter.censusClassified().empty());
    EXPECT_EQ(adapter.excludedWindows(), 3) << "kept";
    EXPECT_TRUE(adapter.wroteBaselineCensus()) << "kept";
}

TEST_F(DesktopCensusTest, AKeptElementThatNoLongerHoldsChangesTheCensus) {
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    adapter.beginDesktopCensus();
    adapter.snapshot();
    switchTo(scenario.d2);
    // Reads on desktop 2: the app's windows, then the role of the first kept element (the dialog's).
    fault("axAttribute", FaultEffect::returnValue, "AXGroup", 1);
    const Window dialog = scenario.editorWindow(scenario.dialog);
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), NativeSpaceFailure::censusIdentity(6, dialog.id, dialog.pid));
    EXPECT_EQ(onlyReceipt("census-identity-"),
              nlohmann::ordered_json({{"format", 1}, {"stage", 6}, {"id", dialog.id}, {"pid", dialog.pid}}).dump());
}

TEST_F(DesktopCensusTest, WindowsKnownHiddenSpareTheirAppsAccessibility) {
    uint32_t shy = 0;
    int32_t shyApp = 0;
    uint64_t shyBirth = 0;
    change([&](SimState& state) {
        shyApp = SimScenario::addApp(state, "Shy");
        shyBirth = state.app(shyApp)->birth;
        shy = SimScenario::addWindow(state, shyApp, {scenario.d1});
        for (auto& app : state.apps) {
            if (app.pid == shyApp) app.hidden = true;
        }
        state.setCurrentSpace(1, scenario.d1);
        sim::AppAccessibility answers{shyApp};
        answers.unlisted.insert(shy);
        state.setAccessibility(answers);
    });
    const Window window{shy, shyApp, shyBirth};
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, std::nullopt);
    adapter.snapshot();
    EXPECT_TRUE(adapter.censusUnresolved().count(window)) << "without a census, an off-screen window is unresolved";

    adapter.beginDesktopCensus();
    adapter.snapshot();
    EXPECT_EQ(adapter.censusClassifications().at(window), 5) << "off screen on the desktop its display shows";
    EXPECT_EQ(adapter.censusHidden().at(window), std::set<uint64_t>{scenario.d1});
    EXPECT_FALSE(adapter.censusUnresolved().count(window));

    answer(shyApp, 0, "AXWindows", platform::AXError::cannotComplete);
    switchTo(scenario.d2);
    adapter.snapshot();
    EXPECT_EQ(adapter.censusClassifications().at(window), 5) << "remembered; the app's accessibility was not asked";
    EXPECT_TRUE(adapter.snapshot().membership.count(window));
}

TEST_F(DesktopCensusTest, AReceiptThatCannotBeWrittenIsTheFailure) {
    std::filesystem::remove_all(run());
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), Case::unsupported) << "the run directory is gone";
    EXPECT_FALSE(adapter.wroteBaselineCensus());
}

// A receipt whose directory cannot be synced fails the snapshot as one that
// cannot be created does, not as a failed write.
TEST_F(DesktopCensusTest, AReceiptWhoseDirectoryCannotBeSyncedIsUnsupported) {
    DirectorySyncFailure failing(run());
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, run());
    EXPECT_EQ(failureOf([&] { adapter.snapshot(); }), Case::unsupported);
    EXPECT_EQ(failing.failures(), 1u) << "the baseline's directory was synced";
    EXPECT_FALSE(adapter.wroteBaselineCensus());
}

}  // namespace
