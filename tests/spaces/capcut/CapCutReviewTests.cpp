#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/CapCutObservedRecoveryError.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshRecovery.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/files/FileDescriptor.h"
#include "platform/encoding/Uuid.h"
#include "tests/spaces/capcut/CapCutFixtures.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using Case = CapCutRefreshFailure::Case;
using Stage = CapCutCurrentWindowReview;

const std::vector<std::string> kExitArmed = {"prepared=1", "exit-armed=0"};
const std::vector<std::string> kRestorationArmed = {"prepared=1", "exit-armed=0", "exit-observed=0",
                                                    "restore-fullscreen-armed=1"};

// Reviews run in this process over refreshes that a real, ended capture process left.
class CapCutReviewTest : public CapCutTest {
protected:
    void SetUp() override {
        CapCutTest::SetUp();
        run = NativeSpaceStorage::newRun();
        capCut = addCapCut();
    }

    std::string endedCapture(int64_t generation, const std::vector<std::string>& phases, bool originalFullscreen = true) {
        return runEndedCapture(run, generation, capCut, originalFullscreen, phases);
    }
    void review(const std::string& id, Stage stage) {
        runTask(CapCutRefreshJournal::reviewPreservingCurrentWindow(id, run.filename().string(), stage, [] { return true; }));
    }
    std::optional<Case> heldReview(const std::string& id, Stage stage) {
        return capCutFailureOf([&] { review(id, stage); });
    }
    static CapCutRefreshRecovery recoveryOf(const std::string& id) {
        return CapCutJournalFiles::read<CapCutRefreshRecovery>(refreshDirectory(id) / "observed-recovery.json");
    }
    static bool reviewed(const std::string& id) {
        return std::filesystem::exists(refreshDirectory(id) / "observed-recovery.json");
    }
    void change(const std::function<void(sim::SimState&)>& apply) { simulatedMac().transact(apply); }

    std::filesystem::path run;
    CapCutWindow capCut;
};

TEST_F(CapCutReviewTest, APreDisplayExitIsSettledWithTheCurrentWindowAndFencesCaptureWhileCapCutLives) {
    const std::string id = endedCapture(2, kExitArmed);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held);

    review(id, Stage::preDisplayExit);

    const auto recovery = recoveryOf(id);
    EXPECT_EQ(recovery.minimumReader, 103);
    EXPECT_EQ(recovery.nativeID, run.filename().string());
    EXPECT_EQ(recovery.nativeLedgerSHA256, CapCutJournalFiles::sha(fileBytes(run / "intents.json")));
    EXPECT_EQ(recovery.nativeRetirementSHA256, "previous-release-pre-display-exit-unknown");
    EXPECT_EQ(recovery.pins, CapCutRefreshJournal::originalPins(refreshDirectory(id)));
    EXPECT_EQ(recovery.pins.size(), 3u);
    EXPECT_EQ(recovery.preservedWindow, (CapCutPreservedWindow{false, capCut.space, DiagnosticRect::from(capCut.frame)}));
    EXPECT_FALSE(recovery.diagnosticRun.has_value());
    CapCutRefreshJournal::requireNoPending();
    EXPECT_TRUE(CapCutRefreshJournal::requiresConservativeCapture());

    // Settled once: a second review cannot write a second recovery.
    EXPECT_EQ(heldReview(id, Stage::preDisplayExit), Case::storage);
    change([&](sim::SimState& state) { state.endProcess(capCut.identity.pid); });
    EXPECT_FALSE(CapCutRefreshJournal::requiresConservativeCapture());
    CapCutRefreshJournal::requireNoPending();
}

TEST_F(CapCutReviewTest, EachStageSettlesOnlyTheEventsItWasMadeFor) {
    const std::string plain = endedCapture(1, {"prepared=1", "exit-armed=0", "exit-observed=0", "enter-armed=1"});
    EXPECT_EQ(heldReview(plain, Stage::preDisplayExit), Case::held);
    EXPECT_EQ(heldReview(plain, Stage::preDisplayRestoration), Case::held);
    review(plain, Stage::preservingCurrentWindow);
    EXPECT_EQ(recoveryOf(plain).minimumReader, 100);
    // The plain review needs the ledger's own generation; the pre-display ones an earlier one.
    std::filesystem::remove_all(CapCutRefreshJournal::root());
    run = NativeSpaceStorage::newRun();
    const std::string restoration = endedCapture(2, kRestorationArmed);
    EXPECT_EQ(heldReview(restoration, Stage::preservingCurrentWindow), Case::held);
    EXPECT_EQ(heldReview(restoration, Stage::preDisplayExit), Case::held);
    EXPECT_FALSE(reviewed(restoration));
    review(restoration, Stage::preDisplayRestoration);
    EXPECT_EQ(recoveryOf(restoration).minimumReader, 105);
    EXPECT_TRUE(CapCutRefreshJournal::requiresConservativeCapture());
    CapCutRefreshJournal::requireNoPending();
}

TEST_F(CapCutReviewTest, WhatTheObservationsCannotProveHoldsAndWritesNothing) {
    const std::string id = endedCapture(2, kExitArmed);
    struct Row {
        const char* name;
        std::function<void(sim::SimState&)> change;
    };
    const auto post = nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}}});
    const std::vector<Row> rows = {
        {"a key pressed between the two looks",
         [&](sim::SimState& state) { SimScenario::addFault(state, "displayMode", sim::FaultEffect::mutate, post); }},
        {"the window moved between the two looks",
         [&](sim::SimState& state) {
             const auto move = nlohmann::json::array({{{"command", "moveWindow"},
                                                       {"window", capCut.identity.window},
                                                       {"frame", {{"x", 0}, {"y", 25}, {"width", 900}, {"height", 700}}}}});
             // The second look's display read, after the first look read the window list.
             SimScenario::addFault(state, "displayMode", sim::FaultEffect::mutate, move, 1);
         }},
        {"a second display online", [](sim::SimState& state) { state.addDisplay(sim::Display{}); }},
        {"CapCut relaunched", [&](sim::SimState& state) { state.rebirthProcess(capCut.identity.pid); }},
    };
    const auto original = simulatedMac().read();
    for (const auto& row : rows) {
        change([&](sim::SimState& state) { state = original; });
        change(row.change);
        EXPECT_EQ(heldReview(id, Stage::preDisplayExit), Case::held) << row.name;
        EXPECT_FALSE(reviewed(id)) << row.name;
    }
    change([&](sim::SimState& state) { state = original; });
    review(id, Stage::preDisplayExit);
    EXPECT_TRUE(reviewed(id));
}

TEST_F(CapCutReviewTest, APreDisplayReviewWaitsForNoOtherWriterOrInstance) {
    const std::string id = endedCapture(2, kExitArmed);
    const auto lock = RunPaths::rootLocation() / RunPaths::kEffectLockName;
    ASSERT_TRUE(std::filesystem::exists(lock));
    {
        platform::FileDescriptor held(::open(lock.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(heldReview(id, Stage::preDisplayExit), Case::held);
    }
    EXPECT_EQ(capCutFailureOf([&] {
                  runTask(CapCutRefreshJournal::reviewPreservingCurrentWindow(id, run.filename().string(), Stage::preDisplayExit,
                                                                              [] { return false; }));
              }),
              Case::held);
    EXPECT_EQ(heldReview("not-a-refresh", Stage::preDisplayExit), Case::held);
    EXPECT_EQ(heldReview(platform::Uuid::random().string(), Stage::preDisplayExit), Case::storage);
    EXPECT_FALSE(reviewed(id));
}

TEST_F(CapCutReviewTest, AnUnownedExitIsSettledAgainstItsCapturesFailureFile) {
    const std::string id = endedCapture(2, kExitArmed);
    const auto binding = CapCutJournalFiles::read<CapCutRefreshBinding>(refreshDirectory(id) / "binding.json");
    const std::string runName = "run-" + platform::Uuid::random().string() + "-generation-2";
    const auto failures = CapCutRefreshJournal::root().parent_path() / "VantoroNumericFailures";
    for (const auto& folder : {failures, failures / runName}) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    const auto mode = platform::DisplayServices::currentMode(1).value();
    const nlohmann::json failure{{"format", 1},
                                 {"primary",
                                  {{"generation", 2},
                                   {"stage", 2},
                                   {"surface", 0},
                                   {"capcutUncertain", 1},
                                   {"capcutPendingDesired", 0},
                                   {"mirror", 0},
                                   {"physical", 1},
                                   {"mode", mode.modeID},
                                   {"width", mode.pointWidth},
                                   {"height", mode.pointHeight},
                                   {"pixelWidth", mode.pixelWidth},
                                   {"pixelHeight", mode.pixelHeight}}}};
    const auto file = failures / runName / ("failure-" + std::to_string(binding.pid) + "-2-primary.json");
    writePrivate(file, failure.dump());
    const auto unowned = [&](const std::string& diagnosticRun) {
        runTask(CapCutRefreshJournal::reviewUnownedPreDisplayExit(id, diagnosticRun, [] { return true; }));
    };
    EXPECT_EQ(capCutFailureOf([&] { unowned("run-" + platform::Uuid::random().string() + "-generation-1"); }), Case::held);
    // The capture that ran the refresh owned a display at generation 1 only, so the exit stayed unowned.
    unowned(runName);
    const auto recovery = recoveryOf(id);
    EXPECT_EQ(recovery.minimumReader, 104);
    EXPECT_EQ(recovery.nativeID, "no-owned-display");
    EXPECT_EQ(recovery.nativeRetirementSHA256, CapCutJournalFiles::sha(failure.dump()));
    EXPECT_EQ(recovery.diagnosticRun, runName);
    CapCutRefreshJournal::requireNoPending();
    EXPECT_TRUE(CapCutRefreshJournal::requiresConservativeCapture());
    // The failure file is pinned: a changed one holds the refresh again.
    std::filesystem::remove(file);
    auto changed = failure;
    changed["primary"]["width"] = mode.pointWidth + 1;
    writePrivate(file, changed.dump());
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held);
}

// The observed-recovery review accepts only CapCut's original window, after
// the run's owned display was retired.
class CapCutObservedRecoveryTest : public CapCutReviewTest {
protected:
    void SetUp() override {
        CapCutReviewTest::SetUp();
        id = endedCapture(1, {"prepared=0", "restore-frame-armed=0"}, false);
        writePrivate(run / "owned-display-observed-retirement.json", "{\"retired\":true}");
    }
    void observedReview() { runTask(CapCutRefreshJournal::reviewObservedRecovery(id, run.filename().string())); }
    std::string errorOfReview() {
        try {
            observedReview();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    std::string id;
};

TEST_F(CapCutObservedRecoveryTest, TheOriginalWindowBackInPlaceSettlesTheRefresh) {
    observedReview();
    const auto recovery = recoveryOf(id);
    EXPECT_EQ(recovery.minimumReader, 99);
    EXPECT_EQ(recovery.disposition, "observed-original-window-and-display-restored-owner-retired");
    EXPECT_EQ(recovery.nativeRetirementSHA256, CapCutJournalFiles::sha("{\"retired\":true}"));
    EXPECT_FALSE(recovery.preservedWindow.has_value());
    CapCutRefreshJournal::requireNoPending();
    EXPECT_FALSE(CapCutRefreshJournal::requiresConservativeCapture());
}

TEST_F(CapCutObservedRecoveryTest, EachKindOfDifferenceHasItsOwnCode) {
    const auto original = simulatedMac().read();
    struct Row {
        const char* name;
        std::function<void(sim::SimState&)> change;
        std::string error;
    };
    const std::string generic = "The operation could not be completed. (VantoroCapCutObservedRecovery error ";
    const std::vector<Row> rows = {
        {"one point off",
         [&](sim::SimState& state) {
             auto frame = capCut.frame;
             frame.x += 1;
             state.moveWindow(capCut.identity.window, frame);
         },
         generic + "103.)"},
        {"CapCut relaunched", [&](sim::SimState& state) { state.rebirthProcess(capCut.identity.pid); }, generic + "102.)"},
        {"on a full-screen Space",
         [&](sim::SimState& state) {
             const uint64_t space = state.addSpace(1, sim::SpaceType::fullscreen);
             state.moveWindowToSpace(capCut.identity.window, space);
         },
         generic + "102.)"},
        {"the display list unreadable",
         [](sim::SimState& state) { SimScenario::addFault(state, "onlineDisplayList", sim::FaultEffect::fail, nullptr, 0, 10); },
         generic + "101.)"},
    };
    for (const auto& row : rows) {
        change([&](sim::SimState& state) { state = original; });
        change(row.change);
        EXPECT_EQ(errorOfReview(), row.error) << row.name;
        EXPECT_FALSE(reviewed(id)) << row.name;
    }
    change([&](sim::SimState& state) { state = original; });
    std::filesystem::remove(run / "owned-display-observed-retirement.json");
    EXPECT_EQ(capCutFailureOf([&] { observedReview(); }), Case::held);
    EXPECT_FALSE(reviewed(id));
}

}  // namespace
}  // namespace vantoro::testing
