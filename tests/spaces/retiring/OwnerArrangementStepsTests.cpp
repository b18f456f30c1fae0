#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeOwnerArrangementRetirementSteps.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/files/Directories.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/reviews/HeldVisitRunFixture.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;

namespace {

namespace Owner = NativeOwnerArrangementRetirement;
using Case = JournalError::Case;

constexpr const char* kVisitsRun = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";

Rect rectOf(const platform::Rect& r) { return Rect{r.x, r.y, r.width, r.height}; }

// A run made for the retirement through the journal's own operations: two of
// the player's six windows on desktop D were moved to a second desktop and
// every window was reframed once (the journal keeps one open frame intent per
// window), all confirmed and unrestored; then the last window closed. Its
// pins are installed for the whole process.
class OwnerArrangementStepsTest : public FullscreenSourceTest {
protected:
    void SetUp() override {
        FullscreenSourceTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        away = simulatedMac().transact([](sim::SimState& state) { return state.addSpace(1, sim::SpaceType::ordinary); });
        std::vector<Window> windows;
        for (int index = 0; index < 6; ++index) {
            const uint32_t number = openWindow(s.player, {s.desktop}, platform::Rect{50.0 * index, 50, 600, 400});
            windows.push_back(Window{number, s.player, s.birth});
        }
        run = NativeSpaceStorage::newRun();
        writeFile(run / RunWriterLock::kFileName, "");
        writeHistory(windows);
        writeFile(run / "census-baseline-7487D342-8AB4-4AF2-B319-4487B471B6AD.json", R"({"baseline":1})");
        for (const char* name :
             {DesktopVisitJournal::kCensusVisits, DesktopVisitJournal::kSingletonVisits, DesktopVisitJournal::kRestoreVisits}) {
            writeJson(run / name, visitLedger({}).toJson());
        }
        DesktopVisitLedger visits = visitLedger({visit(DesktopVisitRecord::Phase::confirmed)});
        visits.run = uuid(kVisitsRun);
        writeJson(run / DesktopVisitJournal::kVisits, visits.toJson());
        change([&](sim::SimState& state) { state.closeWindow(windows[5].id); });
        override_.emplace(pinsOfRun());
    }

    static Snapshot snapshot() { return NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).snapshot(); }
    platform::Rect frameOf(uint32_t number) const { return simulatedMac().read().window(number)->frame; }

    // The first two windows moved to the second desktop, then one frame write
    // of each window where it is, as the arrangement's run wrote them.
    void writeHistory(const std::vector<Window>& windows) {
        DurableJournal journal(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        for (const int index : {0, 1}) {
            const Window& moved = windows[index];
            const platform::Uuid id = journal.prepare(Command::move(moved, s.desktop, away), snapshot(), kAuthority);
            journal.markUnknown(id);
            change([&](sim::SimState& state) { state.moveWindowToSpace(moved.id, away); });
            journal.reconcile(id, snapshot(), kAuthority);
        }
        for (size_t index = 0; index < windows.size(); ++index) {
            const Window& framed = windows[index];
            const platform::Rect target{960.0 - 100.0 * index, 0, 960, 1080};
            const platform::Uuid id =
                journal.prepareFrame(framed, index < 2 ? away : s.desktop, rectOf(frameOf(framed.id)), rectOf(target));
            journal.markFrameUnknown(id);
            change([&](sim::SimState& state) { state.moveWindow(framed.id, target); });
            journal.appliedFrame(id, rectOf(target));
        }
        journalRun = journal.ledger().run.string();
    }
    Owner::Pins pinsOfRun() const {
        std::set<std::string> files;
        for (const auto& name : namesIn(run)) files.insert(name);
        return Owner::Pins{run.filename().string(), journalRun, ReceiptFiles::hash(readAll(run / DurableJournal::kFileName)),
                           ReceiptFiles::hash(readAll(run / DesktopVisitJournal::kRestoreVisits)), files};
    }

    json inspection() { return json::parse(runTask(Owner::inspect(run))); }
    void retire(const json& pins, const std::string& manifest) {
        runTask(
            Owner::retire(run, pins["fingerprintsSHA256"], pins["observationSHA256"], ReceiptFiles::hash(manifest), manifest));
    }
    bool retired() const { return std::filesystem::exists(run / Owner::kReceiptName); }
    // A copy of this build's manifest naming the version the retirement was made for, as the build's own.
    std::string useReviewerManifest() {
        const auto bundle = home() / "Reviewer.app";
        std::filesystem::create_directories(bundle / "Contents/Resources");
        std::filesystem::copy_file(std::filesystem::path(testBundle()) / "Contents/Info.plist", bundle / "Contents/Info.plist");
        auto manifest = json::parse(readAll(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json"));
        manifest["version"] = Owner::kManifestVersion;
        const std::string bytes = manifest.dump();
        writeFile(bundle / "Contents/Resources/release-source.json", bytes);
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());
        return bytes;
    }
    // A key pressed while the arrangement is observed the `skip`+1-th time
    // (each observation asks for the front app once); it is delivered at the
    // end of the pause that follows.
    void keyAtObservation(uint32_t skip) {
        fault("frontmostApplication", sim::FaultEffect::mutate,
              json::array({{{"command", "postInputEvent"}, {"type", 10}, {"pid", s.player}}}), skip);
    }

    static inline const Authority kAuthority{4, 9, true};
    uint64_t away = 0;
    std::filesystem::path run;
    std::string journalRun;

private:
    std::optional<Owner::Pins::ScopedOverride> override_;
};

TEST_F(OwnerArrangementStepsTest, TheOwnersDecisionEndsEveryWriteAndHoldOfTheRun) {
    EXPECT_EQ(RunHolds::activeFrameIntents(run, readAll(run / DurableJournal::kFileName)).size(), 6u);
    const json pins = inspection();
    EXPECT_EQ(pins.size(), 5u);
    EXPECT_EQ(pins["currentAuthority"], "still-held-until-explicit-owner-decision");
    EXPECT_EQ(pins["ledgerSHA256"], Owner::Pins::current().ledgerSHA256);
    EXPECT_EQ(pins["current"], std::to_string(s.space));

    const std::string manifest = useReviewerManifest();
    retire(pins, manifest);
    const auto receipt = Owner::Receipt::fromJson(json::parse(readAll(run / Owner::kReceiptName)));
    EXPECT_EQ(receipt.observationSHA256, pins["observationSHA256"]);
    EXPECT_EQ(receipt.observation.absentIDs.size(), 1u);
    EXPECT_EQ(receipt.observation.windows.size(), 5u);
    EXPECT_EQ(receipt.reviewerSourceManifest, manifest);
    EXPECT_TRUE(Owner::completed(run));

    DurableJournal journal(run, JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_TRUE(RunHolds::activeMoveIntents(journal).empty());
    EXPECT_TRUE(RunHolds::activeFrameIntents(journal).empty());
    EXPECT_FALSE(RunHolds::visitJournalsHold(run));
    EXPECT_EQ(journalErrorOf([&] {
                  journal.prepareFrame(Window{900, s.player, s.birth}, s.desktop, Rect{0, 0, 10, 10}, Rect{0, 0, 20, 20});
              }),
              Case::recoveryOnly);
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::recoveryOnly);
    EXPECT_EQ(journalErrorOf([&] { retire(pins, manifest); }), Case::invalidProof) << "already retired";

    // One byte of a visit journal changed: the receipt no longer validates.
    std::string visits = readAll(run / DesktopVisitJournal::kVisits);
    visits.replace(visits.find("0A1B"), 4, "0A1C");
    std::filesystem::remove(run / DesktopVisitJournal::kVisits);
    writeFile(run / DesktopVisitJournal::kVisits, visits);
    EXPECT_EQ(journalErrorOf([&] { Owner::completed(run); }), Case::invalidProof);
}

TEST_F(OwnerArrangementStepsTest, InputBeforeTheThirdObservationIsNoProofAndAfterItCancels) {
    const json pins = inspection();
    const std::string manifest = useReviewerManifest();
    keyAtObservation(1);
    EXPECT_EQ(journalErrorOf([&] { retire(pins, manifest); }), Case::invalidProof) << "seen at the third watched observation";
    EXPECT_FALSE(retired());

    change([](sim::SimState& state) { state.faults.clear(); });
    keyAtObservation(3);
    EXPECT_EQ(spaceFailureOf([&] { retire(pins, manifest); }).first, NativeSpaceFailure::Case::cancelled);
    EXPECT_FALSE(retired());
}

TEST_F(OwnerArrangementStepsTest, OnlyThisBuildsManifestOfTheRetirementsVersionIsAccepted) {
    const json pins = inspection();
    const std::string built = readAll(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json");
    EXPECT_EQ(journalErrorOf([&] { retire(pins, built); }), Case::invalidProof) << "the build's own version";
    const std::string manifest = useReviewerManifest();
    EXPECT_EQ(journalErrorOf([&] { retire(pins, manifest + " "); }), Case::invalidProof) << "not the build's own manifest";
    json changed = pins;
    changed["fingerprintsSHA256"] = std::string(64, '0');
    EXPECT_EQ(journalErrorOf([&] { retire(changed, manifest); }), Case::invalidProof);
    change([&](sim::SimState& state) { state.setCurrentSpace(1, s.desktop); });
    EXPECT_EQ(journalErrorOf([&] { retire(pins, manifest); }), Case::invalidProof) << "another arrangement";
    EXPECT_FALSE(retired());
}

}  // namespace
