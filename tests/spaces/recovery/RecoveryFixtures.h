#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/encoding/Sha256.h"
#include "tests/spaces/AdapterScenario.h"

namespace vantoro::testing {

// One recovery child run written through its journal: a single move of a
// fresh move's window, marked unknown, with the dispatch stages it reached.
struct RecoveryChild {
    std::filesystem::path directory;
    platform::Uuid run;
    platform::Uuid intent;
    std::string pin;  // the child's journal bytes as left by the stages
};

// The desktop scenario with the readings every recovery test takes of it.
class RecoveryScenarioTest : public AdapterScenarioTest {
protected:
    static constexpr Authority kAuthority{1, 1, true};
    static constexpr LocalSpaceAuthority kLocal{1, 1};

    RawSpaceObservation observe() const {
        const NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, std::nullopt);
        return adapter.rawObservation({});
    }
    Snapshot snapshot() const {
        const auto observation = observe();
        return Snapshot{observation.spaces, observation.validated()};
    }
    void placeInSim(uint32_t number, std::set<uint64_t> spaces) {
        change([&](sim::SimState& state) {
            for (auto& window : state.windows) {
                if (window.number == number) window.spaces = spaces;
            }
        });
    }
    void placeInSim(uint32_t number, uint64_t space) { placeInSim(number, std::set<uint64_t>{space}); }

    static std::string digestOf(const std::filesystem::path& file) { return platform::Sha256::hex(readAll(file)); }

    // Writes a held run into `directory`: the editor's first window moved
    // from desktop 1 to desktop 2 (confirmed), then its move back ended
    // unknown with the window still on desktop 2. Returns the unknown intent.
    platform::Uuid holdRun(const std::filesystem::path& directory) {
        DurableJournal journal(directory, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        const Window moved = scenario.editorWindow(scenario.first);
        const auto forward = journal.prepare(Command::move(moved, scenario.d1, scenario.d2), snapshot(), kAuthority);
        journal.markUnknown(forward);
        placeInSim(scenario.first, scenario.d2);
        journal.reconcile(forward, snapshot(), kAuthority);
        const auto reverse = journal.prepare(Command::move(moved, scenario.d2, scenario.d1), snapshot(), kAuthority, forward);
        journal.markUnknown(reverse);
        return reverse;
    }
    std::set<uint64_t> spacesOfWindow(uint32_t number) const {
        const auto state = simulatedMac().read();
        const auto* window = state.window(number);
        return window ? window->spaces : std::set<uint64_t>{};
    }
};

// A held run under the Spaces run root, where the recovery looks for it; its
// recovery children are created beside it.
class HeldRunTest : public RecoveryScenarioTest {
protected:
    void SetUp() override {
        RecoveryScenarioTest::SetUp();
        std::filesystem::create_directories(RunPaths::rootLocation().parent_path());
        held = NativeSpaceStorage::newRun();
        heldRun = *platform::Uuid::parse(held.filename().string());
        selected = holdRun(held);
        heldPin = digestOf(held / DurableJournal::kFileName);
    }

    std::string currentPin() const { return digestOf(held / DurableJournal::kFileName); }
    // Every run directory under the root but the held one.
    std::vector<std::filesystem::path> childRuns() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(RunPaths::root())) {
            if (entry.is_directory() && entry.path() != held) found.push_back(entry.path());
        }
        return found;
    }

    std::filesystem::path held;
    platform::Uuid heldRun;
    platform::Uuid selected;
    std::string heldPin;  // the held run's journal before its review
};

// A run reviewed on the simulated Mac: the editor's first window was moved
// from desktop 1 to desktop 2 (confirmed), and its move back ended unknown,
// so the review has one fresh move, from desktop 2 back to desktop 1. The
// reviewed run is run(), its siblings are the recovery's child runs.
class ReviewedRunTest : public RecoveryScenarioTest {
protected:
    using Stage = MoveDispatchTelemetry::Stage;

    void SetUp() override {
        RecoveryScenarioTest::SetUp();
        selected = holdRun(run());
        DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
        review = journal.reviewUnknownReverse(selected, digestOf(journalFile()), observe(), kLocal, [] { return true; });
        reviewPin = digestOf(journalFile());
        ASSERT_EQ(review.freshMoves.size(), 1u);
        move = review.freshMoves.front();
    }

    std::filesystem::path root() const { return run().parent_path(); }
    platform::Uuid reviewedRun() const { return *platform::Uuid::parse(run().filename().string()); }

    // A child of `move` (or another move) in a fresh sibling run, unknown after
    // `stages`; `returned` carries `result`. A lease, when given, is recorded
    // after the move was marked unknown.
    RecoveryChild child(const std::vector<Stage>& stages, const BridgeMoveResult& result = {},
                        const std::optional<CompatLease>& lease = std::nullopt) {
        RecoveryChild made;
        made.run = platform::Uuid::random();
        made.directory = freshRun(made.run.string());
        DurableJournal journal(made.directory, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        made.intent = journal.prepare(Command::move(move.window, move.from, move.to), snapshot(), kAuthority);
        journal.markUnknown(made.intent);
        if (lease) journal.recordCompatLease(made.intent, *lease);
        for (const Stage stage : stages) {
            journal.recordMoveDispatch(made.intent, stage, stage == Stage::returned ? std::optional(result) : std::nullopt);
        }
        made.pin = digestOf(made.directory / DurableJournal::kFileName);
        return made;
    }

    // Retires `made` through its journal with a fresh observation; returns the
    // child's journal hash afterwards.
    std::string retire(const RecoveryChild& made) {
        DurableJournal journal(made.directory, JournalOpening::existingOnly, RunRetirementReceipts::check());
        journal.retireRecoveryChild(made.intent, reviewedRun(), selected, reviewPin, observe(), kLocal, 0, [] { return true; });
        return digestOf(made.directory / DurableJournal::kFileName);
    }

    platform::Uuid selected;
    LocalUnknownReverseReview review;
    std::string reviewPin;
    FreshLocalRestoreMove move;
};

}  // namespace vantoro::testing
