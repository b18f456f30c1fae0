#pragma once

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeCensusReturnRetirementSteps.h"
#include "native/SpacesRuntime/retiring/NativeEmptyCensusRetirementSteps.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/files/Directories.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/reviews/HeldVisitRunFixture.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {

inline constexpr const char* kCensusBaselineFile = "census-baseline-2A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json";
inline constexpr const char* kCensusOriginalManifest =
    R"({"files":{"native/App/main.cpp":"ab"},"realm":"vantoro-mac-v1","version":"0.1.70"})";

inline std::vector<std::string> keysOf(const nlohmann::json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// The fullscreen source scenario (whose display has a second desktop), and a census run
// beside it: its empty intent journal, its lock file and one baseline file.
// The census journal itself is written by each test through the journal's
// own writer, from a baseline the disabled adapter takes of the machine.
class CensusRetirementStepsTest : public FullscreenSourceTest {
protected:
    void SetUp() override {
        FullscreenSourceTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        second = SimScenario::spacesOf(simulatedMac().read(), 1).at(1);
        run = NativeSpaceStorage::newRun();
        { const DurableJournal empty(run, JournalOpening::createIfMissing, RunRetirementReceipts::check()); }
        writeFile(run / kCensusBaselineFile, R"({"format":1})");
    }

    Snapshot machineSnapshot() const { return NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).snapshot(); }
    DesktopVisitJournal census(uint64_t original) const {
        return DesktopVisitJournal(run, 1, original, machineSnapshot(), DesktopVisitJournal::kCensusVisits,
                                   RunRetirementReceipts::check());
    }
    static std::string reviewerSHA() { return NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256; }

    CensusRetirementPins pinsOf(const nlohmann::json& inspection, const char* visitKey) const {
        CensusRetirementPins pins;
        pins.visitSHA = inspection[visitKey];
        pins.intentsSHA = inspection["intentsSHA256"];
        pins.baselineSHA = inspection["baselineSHA256"];
        pins.originalManifest = kCensusOriginalManifest;
        pins.originalSHA = ReceiptFiles::hash(kCensusOriginalManifest);
        pins.reviewerSHA = reviewerSHA();
        pins.current = inspection["current"];
        pins.observationSHA = inspection["observationSHA256"];
        return pins;
    }
    bool holds() const { return RunHolds::visitJournalsHold(run); }
    // A key pressed at the first call of `operation`.
    void keyAt(const std::string& operation) {
        fault(operation, sim::FaultEffect::mutate,
              nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}, {"pid", s.player}}}));
    }

    uint64_t second = 0;
    std::filesystem::path run;
};

// A census from the fullscreen Space S over both desktops and back, the
// return unknown; meanwhile the stand-in outside application keeps a window
// alone on a fullscreen Space of its own, which closes afterwards.
class CensusReturnStepsTest : public CensusRetirementStepsTest {
protected:
    void SetUp() override {
        CensusRetirementStepsTest::SetUp();
        simulatedMac().transact([&](sim::SimState& state) {
            sim::RunningApp codex;
            codex.bundleIdentifier = NativeCensusReturnRetirement::kRemovedProcessBundle;
            codex.name = "ChatGPT";
            codex.executablePath = NativeCensusReturnRetirement::kRemovedProcessExecutable;
            outside = state.addApp(codex);
            const uint64_t foreign = state.addSpace(1, sim::SpaceType::fullscreen);
            codexWindow = SimScenario::addWindow(state, outside, {foreign});
            state.setCurrentSpace(1, s.space);
        });
        auto journal = census(s.space);
        const auto first = journal.recordUnknownVisit(s.space, s.desktop);
        journal.confirmVisit(first, machineSnapshot().spaces);
        const auto next = journal.recordUnknownVisit(s.desktop, second);
        journal.confirmVisit(next, machineSnapshot().spaces);
        journal.recordUnknownVisit(second, s.space);
        change([&](sim::SimState& state) {
            state.setCurrentSpace(1, second);
            state.closeWindow(codexWindow);
        });
    }

    nlohmann::json inspection() const { return nlohmann::json::parse(NativeCensusReturnRetirement::inspect(run)); }
    void retire(const CensusRetirementPins& pins) { runTask(NativeCensusReturnRetirement::retire(run, pins)); }
    bool retired() const { return std::filesystem::exists(run / NativeCensusReturnRetirement::kReceiptName); }

    int32_t outside = 0;
    uint32_t codexWindow = 0;
};

// A census that journaled its baseline and was stopped before any visit.
class EmptyCensusStepsTest : public CensusRetirementStepsTest {
protected:
    void SetUp() override {
        CensusRetirementStepsTest::SetUp();
        change([&](sim::SimState& state) { state.setCurrentSpace(1, s.desktop); });
        census(s.desktop);
    }

    std::string runID() const { return run.filename().string(); }
    nlohmann::json inspection() const { return nlohmann::json::parse(NativeEmptyCensusRetirement::inspect(runID())); }
    void retire(const CensusRetirementPins& pins) { runTask(NativeEmptyCensusRetirement::retire(runID(), pins)); }
    bool retired() const { return std::filesystem::exists(run / NativeEmptyCensusRetirement::kReceiptName); }
    void showOverview(bool shown) {
        change([&](sim::SimState& state) { state.missionControl.shown = shown; });
    }
};

}  // namespace vantoro::testing
