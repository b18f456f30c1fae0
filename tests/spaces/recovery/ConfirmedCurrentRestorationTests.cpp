#include <gtest/gtest.h>

#include <optional>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentCompletion.h"
#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentRestoration.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeConfirmedFrameReviewSteps.h"
#include "native/SpacesRuntime/retiring/NativeCurrentClosureReviewSteps.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/spaces/allocation/AllocationScenario.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Confirmed = NativeConfirmedFrameReview;
namespace Closure = NativeCurrentClosureReview;
using Case = JournalError::Case;

namespace {

constexpr platform::Rect kTarget{0, 0, 756, 982};
constexpr platform::Rect kOwnersFrame{140, 95, 620, 450};

Rect rectOf(const platform::Rect& r) { return Rect{r.x, r.y, r.width, r.height}; }

// Three apps with one window each on the display's desktop. The run moves
// A (window 10) and C (window 30) to a second desktop and writes the frames of
// A and C there and of B (window 20) on its own desktop, all through the
// journal's operations; then A's process ends and B's owner resizes B.
class ConfirmedCurrentRestorationTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        cacheStickyQualificationForThisHost();
        simulatedMac().transact([&](sim::SimState& state) {
            desktop_ = OneDesktopApp::build(state, {}).desktop;
            away_ = state.addSpace(1, sim::SpaceType::ordinary);
            for (const auto& [name, number] : {std::pair{"alpha", 10u}, std::pair{"beta", 20u}, std::pair{"gamma", 30u}}) {
                const int32_t pid = SimScenario::addApp(state, name);
                state.nextWindowNumber = number;
                SimScenario::addWindow(state, pid, {desktop_}, {100.0 + number, 80, 700, 500});
                windows_[number] = Window{number, pid, state.app(pid)->birth};
            }
            // An app without windows in front, which outlives A's process.
            SimScenario::addFrontApp(state, "com.example.front", "Front", "/Applications/Front.app/Contents/MacOS/Front");
            state.setCurrentSpace(1, desktop_);
        });
        run_ = NativeSpaceStorage::newRun();
        DurableJournal journal(run_, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        moveA_ = move(journal, 10);
        moveC_ = move(journal, 30);
        writeFrame(journal, 10, away_);
        writeFrame(journal, 30, away_);
        frameB_ = writeFrame(journal, 20, desktop_);
    }

    static Snapshot snapshot() { return NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).snapshot(); }
    platform::Rect frameOf(uint32_t number) const { return simulatedMac().read().window(number)->frame; }
    std::set<uint64_t> spacesOf(uint32_t number) const { return simulatedMac().read().window(number)->spaces; }

    // A confirmed move to the second desktop with the frame it had before and,
    // as a move records once confirmed, the frame it was accepted at there.
    platform::Uuid move(DurableJournal& journal, uint32_t number) {
        const platform::Uuid id = journal.prepare(Command::move(windows_.at(number), desktop_, away_), snapshot(), kAuthority);
        journal.recordMoveQualification(id, rectOf(frameOf(number)), std::nullopt, std::nullopt, std::nullopt);
        journal.markUnknown(id);
        simulatedMac().transact([&](sim::SimState& state) { state.moveWindowToSpace(number, away_); });
        journal.reconcile(id, snapshot(), kAuthority);
        journal.recordMoveQualification(id, std::nullopt, std::nullopt, std::nullopt, rectOf(frameOf(number)));
        return id;
    }
    // A confirmed frame write of the window on `space` to the right half.
    platform::Uuid writeFrame(DurableJournal& journal, uint32_t number, uint64_t space) {
        const platform::Uuid id = journal.prepareFrame(windows_.at(number), space, rectOf(frameOf(number)), rectOf(kTarget));
        journal.markFrameUnknown(id);
        simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(number, kTarget); });
        journal.appliedFrame(id, rectOf(kTarget));
        return id;
    }

    static std::string reviewer() { return NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256; }

    void reviewClosureOfA() {
        simulatedMac().transact([&](sim::SimState& state) { state.endProcess(windows_.at(10).pid); });
        const auto printed = nlohmann::json::parse(Closure::inspect(run_, moveA_));
        ASSERT_EQ(printed.at("closureKind"), "process-lifetime-ended");
        Closure::ReviewPins pins{printed.at("ledgerSHA256"), printed.at("observationSHA256"), reviewer(), kSourceManifest,
                                 ReceiptFiles::hash(kSourceManifest)};
        runTask(Closure::review(run_, moveA_, pins));
    }
    void reviewResizedB() {
        simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(20, kOwnersFrame); });
        const auto printed = nlohmann::json::parse(Confirmed::inspect(run_, frameB_));
        Confirmed::ReviewPins pins{printed.at("ledgerSHA256"),
                                   printed.at("observationSHA256"),
                                   printed.at("frameSHA256"),
                                   reviewer(),
                                   kSourceManifest,
                                   ReceiptFiles::hash(kSourceManifest)};
        runTask(Confirmed::review(run_, frameB_, pins));
    }
    nlohmann::json restorationPins() const { return nlohmann::json::parse(Confirmed::restorationPins(run_)); }
    void restore(const nlohmann::json& pins) const {
        runTask(Confirmed::restore(run_, pins.at("ledgerSHA256"), pins.at("receiptSetSHA256"), reviewer()));
    }
    std::vector<Intent> activeMoves() const {
        const DurableJournal journal(run_, JournalOpening::existingOnly, RunRetirementReceipts::check());
        return RunHolds::activeMoveIntents(journal);
    }
    std::vector<FrameIntent> activeFrames() const {
        const DurableJournal journal(run_, JournalOpening::existingOnly, RunRetirementReceipts::check());
        return RunHolds::activeFrameIntents(journal);
    }

    static inline const Authority kAuthority{4, 9, true};
    uint64_t desktop_ = 0;
    uint64_t away_ = 0;
    std::map<uint32_t, Window> windows_;
    std::filesystem::path run_;
    platform::Uuid moveA_;
    platform::Uuid moveC_;
    platform::Uuid frameB_;
};

TEST_F(ConfirmedCurrentRestorationTest, CsMoveRecordsTheFrameItsFrameIntentStartedFrom) {
    const DurableJournal journal(run_, JournalOpening::existingOnly, RunRetirementReceipts::check());
    const Ledger ledger = journal.ledger();
    const Intent* moveC = ledger.findIntent(moveC_);
    ASSERT_TRUE(moveC && moveC->moveQualification);
    const auto frames = ledger.frameIntents();
    const auto frameC =
        std::find_if(frames.begin(), frames.end(), [&](const FrameIntent& f) { return f.window == windows_.at(30); });
    ASSERT_NE(frameC, frames.end());
    EXPECT_EQ(moveC->moveQualification->originalFrame, frameC->original);
}

TEST_F(ConfirmedCurrentRestorationTest, TheReviewedStateIsRestoredAroundTheClosedAndTheResizedWindows) {
    reviewClosureOfA();
    EXPECT_TRUE(std::filesystem::exists(Closure::receiptPath(run_, moveA_)));
    for (const Intent& move : activeMoves()) EXPECT_NE(move.command.window, windows_.at(10)) << "A's move is settled";
    EXPECT_EQ(activeFrames().size(), 2u) << "A's frame is settled";

    reviewResizedB();
    EXPECT_TRUE(std::filesystem::exists(Confirmed::receiptPath(run_, frameB_)));
    ASSERT_EQ(activeFrames().size(), 1u) << "only C's frame is still owed";

    const auto pins = restorationPins();
    EXPECT_EQ(pins.at("preflight"), "no-frame-write-navigation-required");
    EXPECT_EQ(pins.at("remainingFrameCount"), "1");
    restore(pins);
    EXPECT_EQ(spacesOf(30), std::set<uint64_t>{desktop_}) << "C is back on its desktop";
    EXPECT_EQ(frameOf(30), (platform::Rect{130, 80, 700, 500})) << "at its original frame";
    EXPECT_EQ(frameOf(20), kOwnersFrame) << "B keeps the frame its owner gave it";
    EXPECT_EQ(simulatedMac().read().window(10), nullptr) << "A stays closed";
}

TEST_F(ConfirmedCurrentRestorationTest, AReviewedWindowNudgedAfterThePinsStopsTheRestoreBeforeItStarts) {
    reviewClosureOfA();
    reviewResizedB();
    const auto pins = restorationPins();
    simulatedMac().transact([&](sim::SimState& state) {
        state.moveWindow(20, platform::Rect{kOwnersFrame.x + 1, kOwnersFrame.y, kOwnersFrame.width, kOwnersFrame.height});
    });
    EXPECT_EQ(journalErrorOf([&] { restore(pins); }), Case::invalidProof);
    EXPECT_EQ(spacesOf(30), std::set<uint64_t>{away_}) << "nothing was moved";
    EXPECT_EQ(journalErrorOf([&] {
                  runTask(Confirmed::restore(run_, pins.at("ledgerSHA256"), pins.at("receiptSetSHA256"), std::string(64, '0')));
              }),
              Case::invalidProof)
        << "another build";
}

TEST_F(ConfirmedCurrentRestorationTest, ThePinsBindTheReceiptSet) {
    reviewClosureOfA();
    const auto pins = restorationPins();
    reviewResizedB();
    EXPECT_EQ(journalErrorOf([&] { restore(pins); }), Case::invalidProof) << "a receipt written after the pins";
    EXPECT_EQ(spacesOf(30), std::set<uint64_t>{away_});
}

// --- The completion rules ---

Intent forward(const char* id, const Window& w, uint64_t from, uint64_t to) { return confirmedMove(id, w, from, to); }
Intent reverseOf(const Intent& move, const char* id) {
    Intent reverse = confirmedMove(id, move.command.window, move.command.to, move.command.from);
    reverse.reverseOf = move.id;
    return reverse;
}

TEST(ConfirmedCurrentCompletionTest, EveryMoveEndsReversedRelinquishedOrClosed) {
    const Intent m = forward("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", window(41), 10, 11);
    const Intent r = reverseOf(m, "1B2C3D4E-5F60-4172-8384-A5B6C7D8E9FA");
    Intent relinquished = m;
    relinquished.relinquished = true;
    Intent wrong = r;
    wrong.command.to = 12;
    const std::set<Window> none;
    const std::set<Window> closed{window(41)};

    EXPECT_NO_THROW(Confirmed::requireTerminalMoves({m}, {m, r}, none));
    EXPECT_NO_THROW(Confirmed::requireTerminalMoves({m}, {relinquished}, none));
    EXPECT_NO_THROW(Confirmed::requireTerminalMoves({m}, {m}, closed));
    EXPECT_NO_THROW(Confirmed::requireTerminalMoves({m, r}, {m, r}, closed)) << "a reverse it already had";
    EXPECT_EQ(journalErrorOf([&] { Confirmed::requireTerminalMoves({m}, {m}, none); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { Confirmed::requireTerminalMoves({m}, {m, wrong}, none); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] {
                  Confirmed::requireTerminalMoves({m}, {m, r}, closed);
              }),
              Case::invalidProof)
        << "a new reverse for a closed window";
    EXPECT_EQ(journalErrorOf([&] { Confirmed::requireTerminalMoves({m}, {relinquished, r}, none); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { Confirmed::requireTerminalMoves({m}, {}, none); }), Case::invalidProof);

    FrameIntent frame = frameIntent("2C3D4E5F-6071-4283-9495-B6C7D8E9FA0B", window(41), IntentPhase::confirmed);
    frame.space = 11;
    EXPECT_EQ(Confirmed::completionSpace(frame, {m}, {m, r}), 10u) << "the move's origin once reversed";
    EXPECT_EQ(Confirmed::completionSpace(frame, {m}, {relinquished}), 11u) << "its own Space once relinquished";
    EXPECT_EQ(Confirmed::completionSpace(frame, {}, {}), 11u);
    EXPECT_EQ(journalErrorOf([&] { Confirmed::completionSpace(frame, {m}, {m}); }), Case::unresolved);
    Intent second = m;
    second.id = uuid("3D4E5F60-7182-4394-A5A6-C7D8E9FA0B1C");
    EXPECT_EQ(journalErrorOf([&] { Confirmed::completionSpace(frame, {m, second}, {m, second}); }), Case::invalidProof);
}

// A run whose one frame intent was restored: the completion proof measures
// the window against its original frame.
class ConfirmedCurrentCompletionProofTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        app_ = simulatedMac().transact([&](sim::SimState& state) { return OneDesktopApp::build(state, {10}); });
        run_ = NativeSpaceStorage::newRun();
        DurableJournal journal(run_, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        const platform::Uuid id = journal.prepareFrame(app_.window(10), app_.desktop, Rect{110, 80, 700, 500}, rectOf(kTarget));
        journal.markFrameUnknown(id);
        journal.appliedFrame(id, rectOf(kTarget));
        journal.restoredFrame(id);
        bytes_ = readAll(run_ / DurableJournal::kFileName);
    }

    // The refusal of the completion proof with the window at `x`; nothing when complete.
    std::optional<Case> completionWithWindowAt(double x) const {
        simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(10, platform::Rect{x, 80, 700, 500}); });
        NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        RestoreRouting::ObservedFrames physical{adapter.snapshot(),
                                                {{app_.window(10), FrameBox::from(adapter.frame(app_.window(10)))}}};
        try {
            runTask(Confirmed::requireCompletion(run_, bytes_, {}, {}, physical, [] { return true; }));
        } catch (const JournalError& error) {
            return error.value();
        }
        return std::nullopt;
    }

    OneDesktopApp app_;
    std::filesystem::path run_;
    std::string bytes_;
};

TEST_F(ConfirmedCurrentCompletionProofTest, ARestoredFrameCountsWithinThreePoints) {
    EXPECT_EQ(completionWithWindowAt(110 + 2.9), std::nullopt) << "2.9 points off is complete";
    EXPECT_EQ(completionWithWindowAt(110 + 3.0), std::optional<Case>(Case::unresolved));
}

}  // namespace
