#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/capcut/CapCutFixtures.h"

namespace vantoro::testing {
namespace {

constexpr const char* kExit = "--review-capcut-pre-display-exit";
constexpr const char* kObservedRecoveryMode = "--review-capcut-observed-recovery";
constexpr const char* kPlain = "--review-capcut-preserving-current-window";
constexpr const char* kCapCutReviewHeld =
    "CapCut fullscreen refresh needs local review. Its recorded action will not be replayed.";

// The CapCut review modes run as the real program over refreshes that a real,
// ended capture process left, against the test's simulated Mac.
class CapCutReviewModeTest : public CapCutTest {
protected:
    void SetUp() override {
        CapCutTest::SetUp();
        run = NativeSpaceStorage::newRun();
        capCut = addCapCut();
    }

    // The built bundle, as the build of `version` with journal reader `reader`.
    void useBuild(const std::string& version, int64_t reader) {
        const auto bundle = home() / ("Vantoro-" + version + ".app");
        std::filesystem::create_directories(bundle / "Contents");
        std::string plist = fileBytes(std::filesystem::path(testBundle()) / "Contents/Info.plist");
        plist = withValue(plist, "CFBundleShortVersionString", version);
        plist = withValue(plist, "VantoroJournalReaderVersion", std::to_string(reader));
        std::ofstream(bundle / "Contents/Info.plist") << plist;
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());
    }
    // `plist` with the value element after `key` holding `value`.
    static std::string withValue(const std::string& plist, const std::string& key, const std::string& value) {
        std::smatch found;
        EXPECT_TRUE(std::regex_search(plist, found, std::regex("<key>" + key + "</key>\\s*<[a-z]+>([^<]*)<")));
        return found.empty() ? plist
                             : plist.substr(0, found.position(1)) + value + plist.substr(found.position(1) + found.length(1));
    }
    ProgramRun mode(const std::vector<std::string>& arguments) {
        QStringList list;
        for (const auto& argument : arguments) list << QString::fromStdString(argument);
        return runProgram(list);
    }
    std::string runID() const { return run.filename().string(); }
    static void expectSilentRefusal(const ProgramRun& result) {
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }

    std::filesystem::path run;
    CapCutWindow capCut;
};

TEST_F(CapCutReviewModeTest, APreDisplayExitIsReviewedOnceOnItsOwnBuild) {
    const std::string id = runEndedCapture(run, 2, capCut, true, {"prepared=1", "exit-armed=0"});
    ASSERT_FALSE(id.empty());
    useBuild("0.1.115", 103);

    const ProgramRun reviewed = mode({kExit, id, runID()});
    EXPECT_EQ(reviewed.exitCode, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out,
              "CapCut exit outcome remains unknown. Current window preserved; physical-only capture is fenced until the old "
              "target exits.\n");
    EXPECT_EQ(reviewed.err, "");
    CapCutRefreshJournal::requireNoPending();
    EXPECT_TRUE(CapCutRefreshJournal::requiresConservativeCapture());

    const ProgramRun again = mode({kExit, id, runID()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err,
              "CapCut pre-display review held: CapCut fullscreen refresh could not retain its local operation record.\n");
    EXPECT_EQ(again.out, "");

    simulatedMac().transact([&](sim::SimState& state) { state.endProcess(capCut.identity.pid); });
    EXPECT_FALSE(CapCutRefreshJournal::requiresConservativeCapture());
}

TEST_F(CapCutReviewModeTest, AnotherBuildOrShapeRefusesSilentlyAndALocalKeyHolds) {
    const std::string id = runEndedCapture(run, 2, capCut, true, {"prepared=1", "exit-armed=0"});
    useBuild("0.1.119", 103);
    expectSilentRefusal(mode({kExit, id, runID()}));
    useBuild("0.1.115", 104);
    expectSilentRefusal(mode({kExit, id, runID()}));
    expectSilentRefusal(mode({id, kExit, runID()}));
    expectSilentRefusal(mode({kPlain, id, runID(), "extra"}));
    EXPECT_FALSE(std::filesystem::exists(refreshDirectory(id) / "observed-recovery.json"));

    useBuild("0.1.115", 103);
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "displayMode", sim::FaultEffect::mutate,
                              nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}}}));
    });
    const ProgramRun touched = mode({kExit, id, runID()});
    EXPECT_EQ(touched.exitCode, 1);
    EXPECT_EQ(touched.err, std::string("CapCut pre-display review held: ") + kCapCutReviewHeld + "\n");
    EXPECT_EQ(touched.out, "");
    EXPECT_FALSE(std::filesystem::exists(refreshDirectory(id) / "observed-recovery.json"));
}

TEST_F(CapCutReviewModeTest, ThePlainReviewNeedsNoBuildOrInstance) {
    const std::string id =
        runEndedCapture(run, 1, capCut, true, {"prepared=1", "exit-armed=0", "exit-observed=0", "enter-armed=1"});
    const ProgramRun reviewed = mode({kPlain, id, runID()});
    EXPECT_EQ(reviewed.exitCode, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out, "Current CapCut window preserved; retired refresh authority reconciled without window actions.\n");
    const ProgramRun wrongRun = mode({kPlain, id, "not-a-run"});
    EXPECT_EQ(wrongRun.exitCode, 1);
    EXPECT_EQ(wrongRun.err, std::string("CapCut current-window review held: ") + kCapCutReviewHeld + "\n");
}

TEST_F(CapCutReviewModeTest, TheObservedRecoveryAcceptsOnlyTheOriginalFrame) {
    const std::string id = runEndedCapture(run, 1, capCut, false, {"prepared=0", "restore-frame-armed=0"});
    writePrivate(run / "owned-display-observed-retirement.json", "{}");
    auto frame = capCut.frame;
    frame.y += 1;
    simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(capCut.identity.window, frame); });
    const ProgramRun off = mode({kObservedRecoveryMode, id, runID()});
    EXPECT_EQ(off.exitCode, 1);
    EXPECT_EQ(
        off.err,
        "CapCut observed recovery held: The operation could not be completed. (VantoroCapCutObservedRecovery error 103.)\n");
    // The option as the third entry: its own text is taken as the refresh id.
    const ProgramRun shifted = mode({id, kObservedRecoveryMode, runID()});
    EXPECT_EQ(shifted.exitCode, 1);
    EXPECT_EQ(shifted.err, std::string("CapCut observed recovery held: ") + kCapCutReviewHeld + "\n");

    simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(capCut.identity.window, capCut.frame); });
    const ProgramRun retained = mode({kObservedRecoveryMode, id, runID()});
    EXPECT_EQ(retained.exitCode, 0) << retained.err;
    EXPECT_EQ(retained.out, "Observed CapCut recovery retained. Old unknown action is preserved; no OS action was replayed.\n");
    CapCutRefreshJournal::requireNoPending();
}

}  // namespace
}  // namespace vantoro::testing
