#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/fit/AllDesktopVisit.h"
#include "native/SpacesRuntime/fit/DesktopFitFailure.h"
#include "native/SpacesRuntime/operations/NativeSpaceTilePlan.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "platform/files/Directories.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Phase = DesktopVisitRecord::Phase;

// One display with desktops 1, 2 and an empty desktop 3, desktop 1 current;
// the app Editor has four standard windows on desktop 1 and three on
// desktop 2, each with its own frame. The fit's run is made under the Spaces
// run root, where the writer lock's scan sees it.
class AllDesktopVisitSimTest : public RunDirectoryTest {
protected:
    void SetUp() override {
        RunDirectoryTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        simulatedMac().transact([this](sim::SimState& state) {
            std::erase_if(state.apps, [](const sim::RunningApp& app) { return app.bundleIdentifier != "com.apple.dock"; });
            state.windows.clear();
            state.permissions.accessibility = true;
            const auto desktops = SimScenario::spacesOf(state, 1);
            d1 = desktops[0];
            d2 = desktops[1];
            d3 = state.addSpace(1, sim::SpaceType::ordinary);
            editor = SimScenario::addApp(state, "Editor");
            birth = state.app(editor)->birth;
            for (int index = 0; index < 7; ++index) {
                const double offset = 20.0 * index;
                const uint32_t number =
                    SimScenario::addWindow(state, editor, {index < 4 ? d1 : d2}, {100 + offset, 80 + offset, 700, 500});
                (index < 4 ? onFirst : onSecond).push_back(Window{number, editor, birth});
            }
            state.setCurrentSpace(1, d1);
        });
        for (const auto& entry : machine().windows)
            originals[entry.number] = Rect{entry.frame.x, entry.frame.y, entry.frame.width, entry.frame.height};
        directory = NativeSpaceStorage::newRun();
        native = std::make_unique<NativeSpaceAdapter>(NativeSpacePolicy::ownerQualification, directory);
        journal = std::make_unique<DurableJournal>(directory, JournalOpening::createIfMissing, RunRetirementReceipts::check());
    }

    void makeVisit() {
        std::set<Window> controlled(onFirst.begin(), onFirst.end());
        controlled.insert(onSecond.begin(), onSecond.end());
        makeVisitOf(std::move(controlled));
    }
    void makeVisitOf(std::set<Window> controlled) {
        visit = std::make_unique<AllDesktopVisit>(std::make_shared<NativeDesktopVisitAdapter>(*native), *journal, directory, 1,
                                                  controlled, [] {
                                                      return Authority{7, 3, true};
                                                  });
    }
    sim::SimState machine() const {
        return simulatedMac().transact([](sim::SimState& state) { return state; });
    }
    Rect frameOf(const Window& window) const {
        for (const auto& entry : machine().windows) {
            if (entry.number == window.id) return Rect{entry.frame.x, entry.frame.y, entry.frame.width, entry.frame.height};
        }
        ADD_FAILURE() << "no window " << window.id;
        return {};
    }
    uint64_t currentSpace() const { return machine().display(1)->currentSpace; }
    DesktopVisitLedger visits() const { return DesktopVisitJournal::decode(readAll(directory / DesktopVisitJournal::kVisits)); }

    uint64_t d1 = 0, d2 = 0, d3 = 0;
    int32_t editor = 0;
    uint64_t birth = 0;
    std::vector<Window> onFirst, onSecond;
    std::map<uint32_t, Rect> originals;
    std::filesystem::path directory;
    std::unique_ptr<NativeSpaceAdapter> native;
    std::unique_ptr<DurableJournal> journal;
    std::unique_ptr<AllDesktopVisit> visit;
};

TEST_F(AllDesktopVisitSimTest, TwoDesktopsOfFourAndThreeWindowsAreTiledTwoByTwoAndRestored) {
    makeVisit();
    // The fresh visit journal has no visit and holds nothing.
    EXPECT_TRUE(visits().visits.empty());
    EXPECT_FALSE(RunHolds::visitJournalsHold(directory));
    EXPECT_TRUE(newRunMayTakeWriterLock());

    std::optional<std::set<Window>> singletons;
    try {
        runTask(visit->tile());
    } catch (const DesktopSingletonRequirement& requirement) {
        singletons = requirement.windows;
    }
    EXPECT_EQ(singletons, (std::set<Window>{onFirst[2], onFirst[3], onSecond[2]}));

    const Rect bounds = native->bounds(1);
    const auto frames = journal->frameIntents();
    ASSERT_EQ(frames.size(), 4u);
    std::map<uint64_t, std::set<Window>> tiled;
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.phase, IntentPhase::confirmed);
        ASSERT_TRUE(frame.applied);
        EXPECT_TRUE(frame.applied->matches(frameOf(frame.window)));
        EXPECT_EQ(frame.original, FrameBox::from(originals[frame.window.id]));
        tiled[frame.space].insert(frame.window);
    }
    EXPECT_EQ(tiled[d1], (std::set<Window>{onFirst[0], onFirst[1]}));
    EXPECT_EQ(tiled[d2], (std::set<Window>{onSecond[0], onSecond[1]}));
    EXPECT_TRUE(FrameBox::from(NativeSpaceTilePlan::target(0, 2, bounds)).matches(frameOf(onFirst[0])));
    EXPECT_TRUE(FrameBox::from(NativeSpaceTilePlan::target(1, 2, bounds)).matches(frameOf(onSecond[1])));
    for (const auto& untouched : {onFirst[2], onFirst[3], onSecond[2]}) EXPECT_EQ(frameOf(untouched), originals[untouched.id]);
    EXPECT_EQ(currentSpace(), d1);
    const auto afterTile = visits();
    ASSERT_EQ(afterTile.visits.size(), 2u);
    EXPECT_EQ(afterTile.visits[0].to, d2);
    EXPECT_EQ(afterTile.visits[1].to, d1);
    for (const auto& record : afterTile.visits) EXPECT_EQ(record.phase, Phase::confirmed);

    runTask(visit->restore(
        [] {
            return std::optional<LocalSpaceAuthority>({7, 3});
        },
        AllDesktopVisit::Ownership::exact, AllDesktopVisit::RestoreLock::takeOwn, {}));
    for (const auto& [number, frame] : originals) EXPECT_EQ(frameOf(Window{number, editor, birth}), frame) << number;
    EXPECT_EQ(currentSpace(), d1);
    EXPECT_TRUE(visit->closed());
    EXPECT_EQ(visit->restoredGeometry().size(), 4u);
    for (const auto& frame : journal->frameIntents()) EXPECT_TRUE(frame.restored);
    EXPECT_EQ(visits().frameRestores.size(), 4u);
    EXPECT_FALSE(RunHolds::visitJournalsHold(directory));
    EXPECT_TRUE(newRunMayTakeWriterLock());
    EXPECT_FALSE(std::filesystem::exists(directory / DesktopFitFailure::kFileName));
}

TEST_F(AllDesktopVisitSimTest, APressThatLandsElsewhereStopsThePassAndIsRecordedOnce) {
    makeVisit();
    simulatedMac().transact([this](sim::SimState& state) { state.missionControl.pressLandsOn = d3; });
    EXPECT_EQ(nativeSpaceFailureOf([&] { runTask(visit->tile()); }), NativeSpaceFailure::Case::unknown);

    const auto file = directory / DesktopFitFailure::kFileName;
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const auto record = platform::JsonFields::parse(readAll(file));
    EXPECT_EQ(record.at("operation"), "tile");
    EXPECT_EQ(record.at("selectionUnknown"), "true");
    EXPECT_EQ(record.at("current"), std::to_string(d3));
    EXPECT_EQ(record.at("error"), NativeSpaceFailure(NativeSpaceFailure::Case::unknown).what());
    EXPECT_TRUE(RunHolds::visitJournalsHold(directory)) << "the unknown press holds the run";
    EXPECT_FALSE(newRunMayTakeWriterLock());
    EXPECT_EQ(currentSpace(), d3) << "nothing was pressed to go back";
    EXPECT_EQ(machine().missionControl.presses.size(), 1u);

    const std::string first = readAll(file);
    const auto refit = [&] { runTask(visit->refit([] { return Authority{7, 3, true}; }, {})); };
    EXPECT_EQ(journalErrorOf(refit), JournalError::Case::unresolved);
    EXPECT_EQ(readAll(file), first);
    // Published whole: no staged or temporary name is left in the run.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name[0] != '.' || name == RunWriterLock::kFileName) << name;
    }
}

// How far an app moved a tiled window after the tiling, and how the restore
// treats windows no longer as left.
struct Nudge {
    const char* what;
    double dx = 0;
    double dwidth = 0;
    AllDesktopVisit::Ownership ownership = AllDesktopVisit::Ownership::tolerant;
};

class AllDesktopVisitNudgeTest : public AllDesktopVisitSimTest, public ::testing::WithParamInterface<Nudge> {};

// Within 3 points of the frame applied the window is still the fit's: its
// restore starts from where the window is and puts the original back. From
// 3 points on it is its owner's: left there, or the exact restore refused
// before anything is begun.
TEST_P(AllDesktopVisitNudgeTest, ATiledWindowAnAppSnappedByLessThanThreePointsIsStillRestored) {
    const Nudge nudge = GetParam();
    // The two lowest windows of each desktop: the pass tiles them all.
    makeVisitOf({onFirst[0], onFirst[1], onSecond[0], onSecond[1]});
    runTask(visit->tile());
    const Window nudged = onSecond[0];
    const Rect tiled = frameOf(nudged);
    const platform::Rect moved{tiled.x + nudge.dx, tiled.y, tiled.width + nudge.dwidth, tiled.height};
    simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(nudged.id, moved); });
    const bool ours = nudge.dx < 3 && nudge.dwidth < 3;

    const auto restore = [&] {
        runTask(visit->restore(
            [] {
                return std::optional<LocalSpaceAuthority>({7, 3});
            },
            nudge.ownership, AllDesktopVisit::RestoreLock::takeOwn, {}));
    };
    if (!ours && nudge.ownership == AllDesktopVisit::Ownership::exact) {
        EXPECT_EQ(journalErrorOf(restore), JournalError::Case::invalidProof);
        EXPECT_TRUE(visits().frameRestores.empty()) << "refused before any restore was begun";
        EXPECT_EQ(frameOf(nudged), (Rect{moved.x, moved.y, moved.width, moved.height}));
    } else {
        restore();
        const Rect left{moved.x, moved.y, moved.width, moved.height};
        EXPECT_EQ(frameOf(nudged), ours ? originals[nudged.id] : left);
        EXPECT_EQ(visit->restoredGeometry().count(nudged), ours ? 1u : 0u);
        for (const Window& other : {onFirst[0], onFirst[1], onSecond[1]}) EXPECT_EQ(frameOf(other), originals[other.id]);
        for (const auto& frame : journal->frameIntents()) EXPECT_EQ(frame.restored, ours || frame.window != nudged);
        EXPECT_TRUE(visit->closed());
    }
    EXPECT_FALSE(RunHolds::visitJournalsHold(directory));
    EXPECT_TRUE(newRunMayTakeWriterLock());
}

INSTANTIATE_TEST_SUITE_P(Nudges, AllDesktopVisitNudgeTest,
                         ::testing::Values(Nudge{"tolerantOnePointRight", 1, 0, AllDesktopVisit::Ownership::tolerant},
                                           Nudge{"tolerantWiderByTwoAndAHalf", 0, 2.5, AllDesktopVisit::Ownership::tolerant},
                                           Nudge{"tolerantThreeAndAHalfRight", 3.5, 0, AllDesktopVisit::Ownership::tolerant},
                                           Nudge{"exactOnePointRight", 1, 0, AllDesktopVisit::Ownership::exact},
                                           Nudge{"exactWiderByTwoAndAHalf", 0, 2.5, AllDesktopVisit::Ownership::exact},
                                           Nudge{"exactThreeAndAHalfRight", 3.5, 0, AllDesktopVisit::Ownership::exact}),
                         [](const ::testing::TestParamInfo<Nudge>& info) { return std::string(info.param.what); });

}  // namespace
