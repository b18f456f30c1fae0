#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/journal/RunJournalCommit.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/KillPointRows.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/TeardownFixtures.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Phase = FullscreenNavigationRecord::Phase;

// The Spaces runtime's durable writers, each killed at every call of its
// write in a run of a fresh run root.
class DurableWriterKillPointTest : public SpacesRootTest {
protected:
    // A new, empty run root with one run in it.
    fs::path freshRun() {
        fs::remove_all(root());
        RunPaths::root();
        run_ = NativeSpaceStorage::newRun();
        return run_;
    }
    const fs::path& run() const { return run_; }
    fs::path folderOfRun() const { return run_; }

    // The holds every run is judged by, and whether another run may take the
    // writer lock beside it.
    std::string runHolds() const { return runRecoveryHolds(run_) + " lockable:" + (newRunMayTakeWriterLock() ? "yes" : "no"); }
    static std::string bytesOrAbsent(const std::optional<std::string>& bytes) { return bytes ? *bytes : "absent"; }

private:
    fs::path run_;
};

TEST_F(DurableWriterKillPointTest, TheRunJournalIsWholeAndItsHoldsKept) {
    std::unique_ptr<DurableJournal> journal;
    platform::Uuid frame;
    killAtEveryCall({
        "intents.json: a frame intent restored",
        [&] {
            journal.reset();
            journal =
                std::make_unique<DurableJournal>(freshRun(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
            frame = journal->prepareFrame(window(42), 11, Rect{0, 0, 800, 600}, Rect{0, 0, 960, 1080});
        },
        [&] { journal->restoredFrame(frame); },
        [&] { return folderOfRun(); },
        [&] {
            const DurableJournal reopened(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
            return *reopened.persisted() + runHolds();
        },
        // The recovery's next write: the frame restored when it is still owed.
        [&] {
            DurableJournal again(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
            if (!RunHolds::activeFrameIntents(again).empty()) again.restoredFrame(frame);
        },
    });
}

// A format-3 journal with an owned-display record admits no other name in its
// run: a name left there would refuse every run's writer lock.
TEST_F(DurableWriterKillPointTest, AnOwnedDisplayRunStaysReadableAndOtherRunsLockable) {
    std::optional<RunJournalCommit::State> state;
    Ledger armed = ownedDisplayLedger();
    armed.ownedDisplay->dispatchArmed = true;
    const auto commit = [&](const Ledger& ledger) {
        RunJournalCommit::commit(DurableJournal::commitTarget(run()), *state, [&] { return ledger.encode(); }, {});
    };
    killAtEveryCall({
        "intents.json: an owned display armed",
        // Written by a first commit, as a run's journal always is, so the
        // run's writer lock is there before the write as after it.
        [&] {
            freshRun();
            state = RunJournalCommit::State{};
            commit(ownedDisplayLedger());
        },
        [&] { commit(armed); },
        [&] { return folderOfRun(); },
        [&] {
            const DurableJournal reopened(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
            return *reopened.persisted() + " owned:" + (RunHolds::ownedDisplayHolds(reopened) ? "holds" : "free") + runHolds();
        },
        [&] {
            state = RunJournalCommit::State{DurableJournal::readSecure(run() / DurableJournal::kFileName)};
            commit(ownedDisplayLedger());
        },
    });
}

TEST_F(DurableWriterKillPointTest, AVisitJournalIsWholeAndItsHoldKept) {
    std::unique_ptr<DesktopVisitJournal> journal;
    const auto file = [&] { return run() / DesktopVisitJournal::kVisits; };
    killAtEveryCall({
        "desktop-visits.json: an unknown visit recorded",
        [&] {
            journal.reset();
            journal = std::make_unique<DesktopVisitJournal>(freshRun(), 1, 10, twoDisplays(), DesktopVisitJournal::kVisits,
                                                            RunRetirementReceipts::check());
        },
        [&] { journal->recordUnknownVisit(10, 11); },
        [&] { return folderOfRun(); },
        [&] {
            const auto bytes = DesktopVisitJournal::read(file());
            DesktopVisitJournal::decode(*bytes);
            return *bytes + " visits:" + (RunHolds::visitJournalsHold(run()) ? "hold" : "free") + runHolds();
        },
        // A visit journal is written only by the object that created it.
        {},
    });
}

TEST_F(DurableWriterKillPointTest, TheNavigationJournalIsWholeAndItsHoldKept) {
    using Nav = FullscreenNavigationJournal;
    std::unique_ptr<Nav> journal;
    FullscreenNavigationRecord record;
    killAtEveryCall({
        "fullscreen-source-navigation.json: an unknown selection confirmed",
        [&] {
            journal.reset();
            journal = std::make_unique<Nav>(freshRun(), Nav::kNavigationFile);
            record = navigationRecord(Phase::unknown);
            journal->insert(record);
        },
        [&] { journal->confirm(record.id); },
        [&] { return folderOfRun(); },
        [&] {
            const Nav reopened(run(), Nav::kNavigationFile);
            return *reopened.expected() + " navigation:" + (Nav::requiresHold(run()) ? "holds" : "free") + runHolds();
        },
        [&] {
            Nav again(run(), Nav::kNavigationFile);
            if (Nav::requiresHold(run())) {
                again.confirm(record.id);
            } else {
                again.insert(navigationRecord(Phase::confirmed, 2));
            }
        },
    });
}

TEST_F(DurableWriterKillPointTest, TheTeardownJournalIsWholeAndItsHoldKept) {
    using Teardown = NativeFullscreenTeardownJournal;
    std::unique_ptr<Teardown> journal;
    const auto file = [&] { return run() / Teardown::kFileName; };
    killAtEveryCall({
        "native-fullscreen-display-teardown.json: normalize confirmed",
        [&] {
            journal.reset();
            journal = std::make_unique<Teardown>(freshRun(), teardownBindingOf(preimage(kPhysical, kVirtual)),
                                                 &SpaceWriterLock::acquireForTeardown);
            journal->arm(TeardownStage::normalize);
        },
        [&] { journal->confirm(TeardownStage::normalize, R"({"displays":2})"); },
        [&] { return folderOfRun(); },
        [&] {
            const auto bytes = Teardown::read(file());
            Teardown::decode(*bytes);
            return *bytes + " teardown:" + (Teardown::requiresHold(run()) ? "holds" : "free");
        },
        // A teardown journal is written only by the object that created it.
        {},
    });
}

TEST_F(DurableWriterKillPointTest, TheStickyQualificationCacheIsWholeAndWritableAgain) {
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const auto qualification = [&](uint64_t mask) {
        StickyHostQualification measured = stickyEvidence().qualification;
        measured.osBuild = host.osBuild;
        measured.nativeSourceSHA256 = host.nativeSourceSHA256;
        if (mask != 0) {
            measured.mask = mask;
            measured.sticky.tags.first = measured.sticky.tags.second = mask | 1;
        }
        return measured;
    };
    killAtEveryCall({
        "sticky-qualification.json: a new qualification",
        [&] {
            fs::remove_all(StickyQualificationCache::directory());
            StickyQualificationCache::write(qualification(0));
        },
        [&] { StickyQualificationCache::write(qualification(0x1000)); },
        [&] { return StickyQualificationCache::directory(); },
        [&] {
            const auto cached = StickyQualificationCache::read(host);
            return cached ? platform::JsonWriter::canonical(cached->toJson()) : std::string("none");
        },
        [&] { StickyQualificationCache::write(qualification(0x2000)); },
    });
}

// Receipts were published whole before: kept as a regression row.
TEST_F(DurableWriterKillPointTest, AReceiptIsAbsentOrWhole) {
    const auto file = [&] { return run() / "owner-current-arrangement-retirement.json"; };
    platform::JsonFields::OrderedJson receipt;
    receipt["format"] = 1;
    receipt["note"] = std::string(5000, 'r');
    killAtEveryCall({
        "a write-once receipt",
        [&] { freshRun(); },
        [&] { ReceiptFiles::write(receipt, file()); },
        [&] { return folderOfRun(); },
        [&] { return bytesOrAbsent(SecureStorage::read(file(), SecureStorage::kReceiptRead)); },
        {},
    });
}

// CapCut's journal files were published whole before: a regression row, read
// by the check every capture start makes.
TEST_F(DurableWriterKillPointTest, ACapCutRefreshIsPendingOrCompleteAndNeverRefused) {
    std::unique_ptr<CapCutRefreshJournal> journal;
    const CapCutRefreshTarget target{CapCutRefreshIdentity{4'194'400, 1'700'000'000'123'456, 77}, true,
                                     DiagnosticRect{10.5, -20, 1512, 982}};
    killAtEveryCall({
        "complete.json",
        [&] {
            journal.reset();
            fs::remove_all(CapCutRefreshJournal::root());
            journal = std::make_unique<CapCutRefreshJournal>(target, 1);
            journal->record("prepared", true);
        },
        [&] { journal->record("complete", std::nullopt); },
        [&] { return journal->directory(); },
        [&] {
            try {
                CapCutRefreshJournal::requireNoPending();
            } catch (const CapCutRefreshFailure& failure) {
                if (failure.value() == CapCutRefreshFailure::Case::held) return std::string("pending");
                throw;
            }
            return std::string("settled");
        },
        {},
    });
}

}  // namespace
}  // namespace vantoro::testing
