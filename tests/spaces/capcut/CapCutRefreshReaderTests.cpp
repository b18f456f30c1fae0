#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/CapCutRecoveryTerms.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshEvent.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshRecovery.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/encoding/Uuid.h"
#include "tests/spaces/capcut/CapCutFixtures.h"

namespace vantoro::testing {
namespace {

using Case = CapCutRefreshFailure::Case;
using Json = nlohmann::json;

void makePrivateDirectory(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
}

// Refresh directories written by hand, as earlier writers and reviews left them.
class CapCutRefreshReaderTest : public CapCutTest {
protected:
    void SetUp() override {
        CapCutTest::SetUp();
        makePrivateDirectory(CapCutRefreshJournal::root());
        makePrivateDirectory(RunPaths::rootLocation());
    }

    std::filesystem::path directory() const { return refreshDirectory(binding.id); }

    // binding.json and the events `phases` (sequence from 1, full screen true).
    void writeRefresh(const std::vector<std::string>& phases, int64_t reader = 101) {
        binding.id = platform::Uuid::random().string();
        binding.minimumReader = reader;
        makePrivateDirectory(directory());
        CapCutJournalFiles::write(binding, directory() / "binding.json");
        int64_t sequence = 0;
        for (const auto& phase : phases) {
            ++sequence;
            const CapCutRefreshEvent event{1, reader, binding.id, sequence, phase, true};
            const std::string name = phase == "complete"
                                         ? "complete.json"
                                         : (sequence < 10 ? "0" : "") + std::to_string(sequence) + "-" + phase + ".json";
            CapCutJournalFiles::write(event, directory() / name);
        }
    }

    // A Spaces run whose ledger records an owned display of the refresh's application, released.
    void writeLedger(int64_t generation) {
        run = RunPaths::rootLocation() / platform::Uuid::random().string();
        makePrivateDirectory(run);
        ledger = Json{{"format", 3},
                      {"intents", Json::array()},
                      {"ownedDisplay",
                       {{"binding", {{"ownerPID", binding.pid}, {"ownerBirth", binding.birth}, {"generation", generation}}},
                        {"released", Json::object()}}}}
                     .dump();
        writePrivate(run / "intents.json", ledger);
    }

    // The recovery a current-window review writes for the refresh and ledger above.
    CapCutRefreshRecovery currentWindowRecovery() const {
        const auto& terms = CapCutRecoveryTerms::currentWindow;
        CapCutRefreshRecovery recovery;
        recovery.minimumReader = terms.minimumReader;
        recovery.id = binding.id;
        recovery.nativeID = run.filename().string();
        recovery.pins = CapCutRefreshJournal::originalPins(directory());
        recovery.nativeLedgerSHA256 = CapCutJournalFiles::sha(ledger);
        recovery.nativeRetirementSHA256 = terms.retirementWord;
        recovery.disposition = terms.disposition;
        recovery.historicalOutcome = "unknown-preserved-no-replay";
        recovery.preservedWindow = CapCutPreservedWindow{false, 5, DiagnosticRect{0, 25, 800, 600}};
        return recovery;
    }

    void storeRecovery(const CapCutRefreshRecovery& recovery) {
        std::filesystem::remove(directory() / "observed-recovery.json");
        CapCutJournalFiles::write(recovery, directory() / "observed-recovery.json");
    }

    CapCutRefreshBinding binding{
        1, 101, "", 4'194'500, 1'700'000'000'000'001, 3, {4'194'600, 1'700'000'000'000'002, 90}, true, {0, 25, 800, 600}};
    std::filesystem::path run;
    std::string ledger;
};

TEST_F(CapCutRefreshReaderTest, NothingIsPendingWithoutARootAndNothingIsConservative) {
    std::filesystem::remove_all(CapCutRefreshJournal::root());
    CapCutRefreshJournal::requireNoPending();
    EXPECT_FALSE(CapCutRefreshJournal::requiresConservativeCapture());
}

TEST_F(CapCutRefreshReaderTest, AnUnfinishedRefreshHoldsUntilItsCompletion) {
    writeRefresh({"prepared"});
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held);
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal(CapCutRefreshTarget{}, 4); }), Case::held);
    CapCutJournalFiles::write(CapCutRefreshEvent{1, 101, binding.id, 5, "complete", false}, directory() / "complete.json");
    CapCutRefreshJournal::requireNoPending();
    CapCutRefreshJournal next(CapCutRefreshTarget{}, 4);
    EXPECT_EQ(next.directory().parent_path(), CapCutRefreshJournal::root());
}

TEST_F(CapCutRefreshReaderTest, OnlyAValidCompletionOfAKnownBindingSettles) {
    struct Row {
        const char* name;
        int64_t reader;
        CapCutRefreshEvent complete;
        bool settled;
    };
    const std::vector<Row> rows = {
        {"an earlier writer's binding", 96, {1, 96, "", 5, "complete", false}, true},
        {"a binding of reader 100", 100, {1, 100, "", 5, "complete", false}, false},
        {"a completion of another phase", 101, {1, 101, "", 5, "prepared", false}, false},
        {"a completion of sequence 0", 101, {1, 101, "", 0, "complete", false}, false},
        {"a completion of another reader", 101, {1, 96, "", 5, "complete", false}, false},
    };
    for (const auto& row : rows) {
        std::filesystem::remove_all(CapCutRefreshJournal::root());
        makePrivateDirectory(CapCutRefreshJournal::root());
        writeRefresh({}, row.reader);
        auto complete = row.complete;
        complete.id = binding.id;
        CapCutJournalFiles::write(complete, directory() / "complete.json");
        const auto failure = capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); });
        EXPECT_EQ(failure, row.settled ? std::nullopt : std::optional(Case::held)) << row.name;
    }
    // Anything in the root that is not a refresh holds every start.
    writePrivate(CapCutRefreshJournal::root() / ".DS_Store", "x");
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held);
}

TEST_F(CapCutRefreshReaderTest, AnAcceptedRecoverySettlesOnlyWhileEverythingItPinnedIsUnchanged) {
    writeRefresh({"prepared", "exit-armed"});
    writeLedger(binding.generation);
    storeRecovery(currentWindowRecovery());
    CapCutRefreshJournal::requireNoPending();
    // A current-window recovery never makes later captures conservative.
    EXPECT_FALSE(CapCutRefreshJournal::requiresConservativeCapture());

    struct Row {
        const char* name;
        std::function<void(CapCutRefreshRecovery&)> change;
    };
    const std::vector<Row> rows = {
        {"reader 99 with a preserved window",
         [](auto& r) {
             r.minimumReader = 99;
             r.disposition = CapCutRecoveryTerms::observedOriginal.disposition;
         }},
        {"no preserved window", [](auto& r) { r.preservedWindow.reset(); }},
        {"a preserved window on Space 0", [](auto& r) { r.preservedWindow->space = 0; }},
        {"another ledger digest", [](auto& r) { r.nativeLedgerSHA256 = std::string(64, '0'); }},
        {"another outcome", [](auto& r) { r.historicalOutcome = "replayed"; }},
        {"the writer's own reader", [](auto& r) { r.minimumReader = 101; }},
        {"another pin", [](auto& r) { r.pins["binding.json"] = std::string(64, '0'); }},
        {"another refresh id", [](auto& r) { r.id = platform::Uuid::random().string(); }},
    };
    for (const auto& row : rows) {
        auto recovery = currentWindowRecovery();
        row.change(recovery);
        storeRecovery(recovery);
        EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held) << row.name;
    }
    storeRecovery(currentWindowRecovery());
    CapCutRefreshJournal::requireNoPending();
    // A ledger of another capture generation does not settle a current-window review.
    auto other = Json::parse(ledger);
    other["ownedDisplay"]["binding"]["generation"] = binding.generation + 1;
    ledger = other.dump();
    writePrivate(run / "intents.json", ledger);
    storeRecovery(currentWindowRecovery());
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held);
}

TEST_F(CapCutRefreshReaderTest, AFileAddedAfterTheReviewHoldsAgain) {
    writeRefresh({"prepared", "exit-armed"});
    writeLedger(binding.generation);
    storeRecovery(currentWindowRecovery());
    CapCutRefreshJournal::requireNoPending();
    CapCutJournalFiles::write(CapCutRefreshEvent{1, 101, binding.id, 3, "exit-observed", false},
                              directory() / "03-exit-observed.json");
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held);
    // A stray name cannot be pinned at all.
    std::filesystem::remove(directory() / "03-exit-observed.json");
    writePrivate(directory() / "notes.txt", "x");
    EXPECT_EQ(capCutFailureOf([this] { CapCutRefreshJournal::originalPins(directory()); }), Case::held);
}

TEST_F(CapCutRefreshReaderTest, TheTimelineRefusesAnOwnedDisplayOfTheSameProcessFromTheRefreshOn) {
    const auto state = [](Json pid, Json birth, Json generation) {
        return Json{{"format", 3},
                    {"ownedDisplay", {{"binding", {{"ownerPID", pid}, {"ownerBirth", birth}, {"generation", generation}}}}}};
    };
    struct Row {
        const char* name;
        Json state;
        bool permits;
    };
    const std::vector<Row> rows = {
        {"an earlier generation", state(40, 900, 4), true},
        {"the same generation", state(40, 900, 5), false},
        {"a later generation", state(40, 900, 6), false},
        {"another process", state(41, 900, 9), true},
        {"the pid reused", state(40, 901, 9), true},
        {"no owned display", Json{{"format", 3}, {"ownedDisplay", nullptr}}, true},
        {"a missing format", Json{{"ownedDisplay", nullptr}}, false},
        {"a generation of 0", state(41, 900, 0), false},
        {"a text pid", state("40", 900, 1), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CapCutRefreshJournal::permitsPreDisplayTimeline({row.state}, 40, 900, 5), row.permits) << row.name;
    }
    EXPECT_FALSE(CapCutRefreshJournal::permitsPreDisplayTimeline({}, 40, 0, 5));
    EXPECT_FALSE(CapCutRefreshJournal::permitsPreDisplayTimeline({}, 40, 900, 0));
}

TEST_F(CapCutRefreshReaderTest, TooManySpacesRunsHoldEveryPreDisplayCheck) {
    for (int index = 0; index < 4097; ++index) makePrivateDirectory(RunPaths::rootLocation() / platform::Uuid::random().string());
    EXPECT_EQ(capCutFailureOf([this] { CapCutRefreshJournal::noLaterOwnedDisplay(binding); }), Case::held);
}

TEST_F(CapCutRefreshReaderTest, AnUnownedExitIsAcceptedOnlyFromItsExactFailureRecord) {
    const std::set<std::string> exit{"binding.json", "01-prepared.json", "02-exit-armed.json"};
    const Json primary{
        {"generation", 5},    {"stage", 2},         {"surface", 0}, {"capcutUncertain", 1}, {"capcutPendingDesired", 0},
        {"mirror", 0},        {"physical", 1},      {"mode", 3},    {"width", 1512},        {"height", 982},
        {"pixelWidth", 3024}, {"pixelHeight", 1964}};
    const Json failure{{"format", 1}, {"primary", primary}};
    EXPECT_TRUE(CapCutRefreshJournal::acceptsUnownedPreDisplay(true, 5, exit, false, failure));
    EXPECT_FALSE(CapCutRefreshJournal::acceptsUnownedPreDisplay(false, 5, exit, false, failure));
    EXPECT_FALSE(CapCutRefreshJournal::acceptsUnownedPreDisplay(true, 5, exit, true, failure));
    EXPECT_FALSE(CapCutRefreshJournal::acceptsUnownedPreDisplay(true, 5, {"binding.json", "01-prepared.json"}, false, failure));
    for (const auto& [key, value] : primary.items()) {
        for (const Json& wrong : {Json(), Json("1"), Json(value.get<int64_t>() == 0 ? 1 : 0)}) {
            Json changed = failure;
            if (wrong.is_null()) {
                changed["primary"].erase(key);
            } else {
                changed["primary"][key] = wrong;
            }
            EXPECT_FALSE(CapCutRefreshJournal::acceptsUnownedPreDisplay(true, 5, exit, false, changed)) << key << " " << wrong;
        }
    }
}

}  // namespace
}  // namespace vantoro::testing
