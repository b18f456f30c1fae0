#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/CapCutRefreshEvent.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/encoding/DecodingError.h"
#include "tests/spaces/capcut/CapCutFixtures.h"

namespace vantoro::testing {
namespace {

using Case = CapCutRefreshFailure::Case;

class CapCutRefreshJournalTest : public CapCutTest {
protected:
    static CapCutRefreshTarget target() {
        return CapCutRefreshTarget{CapCutRefreshIdentity{4'194'400, 1'700'000'000'123'456, 77}, true,
                                   DiagnosticRect{10.5, -20, 1512, 982}};
    }
    static std::set<std::string> namesIn(const std::filesystem::path& directory) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(CapCutRefreshJournalTest, AFirstRefreshCreatesAPrivateRootAndASortedBinding) {
    ASSERT_FALSE(std::filesystem::exists(CapCutRefreshJournal::root()));
    const CapCutRefreshJournal journal(target(), 7);

    EXPECT_EQ(modeOf(CapCutRefreshJournal::root()), 0700u);
    EXPECT_EQ(modeOf(journal.directory()), 0700u);
    EXPECT_EQ(journal.directory().parent_path(), CapCutRefreshJournal::root());
    EXPECT_TRUE(CapCutJournalFiles::canonicalId(journal.directory().filename().string()));
    const auto file = journal.directory() / "binding.json";
    EXPECT_EQ(modeOf(file), 0600u);
    const std::string bytes = fileBytes(file);
    EXPECT_EQ(bytes,
              "{\"birth\":" + std::to_string(NativeSpacesSession::diagnosticProcessEpoch(::getpid())) +
                  ",\"format\":1,\"frame\":{\"height\":982,\"width\":1512,\"x\":10.5,\"y\":-20},\"generation\":7,\"id\":\"" +
                  journal.binding().id + "\",\"minimumReader\":101,\"originalFullscreen\":true,\"pid\":" +
                  std::to_string(::getpid()) + ",\"target\":{\"birth\":1700000000123456,\"pid\":4194400,\"window\":77}}");
    EXPECT_EQ(CapCutJournalFiles::read<CapCutRefreshBinding>(file), journal.binding());
    EXPECT_EQ(journal.sequence(), 0);
    EXPECT_FALSE(journal.complete());
}

TEST_F(CapCutRefreshJournalTest, ARootOthersCanReadRefusesTheStartAndCreatesNothing) {
    std::filesystem::create_directory(CapCutRefreshJournal::root());
    std::filesystem::permissions(CapCutRefreshJournal::root(), static_cast<std::filesystem::perms>(0755));
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal(target(), 1); }), Case::storage);
    EXPECT_TRUE(std::filesystem::is_empty(CapCutRefreshJournal::root()));
}

TEST_F(CapCutRefreshJournalTest, ThirtyTwoEventsAreWrittenAndTheThirtyThirdIsHeld) {
    CapCutRefreshJournal journal(target(), 1);
    for (int index = 0; index < 32; ++index) journal.record("owner-navigated", index % 2 == 0);
    EXPECT_TRUE(std::filesystem::exists(journal.directory() / "32-owner-navigated.json"));
    const auto stored = CapCutJournalFiles::read<CapCutRefreshEvent>(journal.directory() / "32-owner-navigated.json");
    EXPECT_EQ(stored, (CapCutRefreshEvent{1, 101, journal.binding().id, 32, "owner-navigated", false}));
    const auto before = namesIn(journal.directory());
    EXPECT_EQ(capCutFailureOf([&] { journal.record("complete", false); }), Case::held);
    EXPECT_EQ(namesIn(journal.directory()), before);
    EXPECT_EQ(journal.sequence(), 32);
}

TEST_F(CapCutRefreshJournalTest, OnlyTheTablePhasesAreRecordedAndNothingAfterCompletion) {
    CapCutRefreshJournal journal(target(), 1);
    for (const char* phase : {"exit", "Prepared", "prepared ", ""}) {
        EXPECT_EQ(capCutFailureOf([&] { journal.record(phase, true); }), Case::held) << phase;
    }
    journal.record("prepared", true);
    journal.record("exit-armed", false);
    journal.record("exit-observed", false);
    journal.record("enter-armed", true);
    journal.record("complete", std::nullopt);
    const std::string complete = fileBytes(journal.directory() / "complete.json");
    EXPECT_EQ(complete, "{\"format\":1,\"id\":\"" + journal.binding().id +
                            "\",\"minimumReader\":101,\"phase\":\"complete\",\"sequence\":5}");
    EXPECT_TRUE(journal.complete());
    for (const char* phase : {"complete", "prepared"}) {
        EXPECT_EQ(capCutFailureOf([&] { journal.record(phase, false); }), Case::held) << phase;
    }
    EXPECT_EQ(namesIn(journal.directory()),
              (std::set<std::string>{"binding.json", "01-prepared.json", "02-exit-armed.json", "03-exit-observed.json",
                                     "04-enter-armed.json", "complete.json"}));
}

TEST_F(CapCutRefreshJournalTest, FilesAreWrittenOnceAndWithinTheLimit) {
    const CapCutRefreshJournal journal(target(), 1);
    const auto file = journal.directory() / "extra.json";
    EXPECT_EQ(capCutFailureOf([&] { CapCutJournalFiles::writeBytes(file, std::string(16'385, ' ')); }), Case::storage);
    EXPECT_FALSE(std::filesystem::exists(file));
    CapCutJournalFiles::writeBytes(file, std::string(16'384, ' '));
    EXPECT_EQ(std::filesystem::file_size(file), 16'384u);
    EXPECT_EQ(capCutFailureOf([&] { CapCutJournalFiles::writeBytes(file, "{}"); }), Case::storage);
    EXPECT_EQ(std::filesystem::file_size(file), 16'384u);
    std::filesystem::create_symlink(file, journal.directory() / "link.json");
    EXPECT_EQ(capCutFailureOf([&] { CapCutJournalFiles::writeBytes(journal.directory() / "link.json", "{}"); }), Case::storage);
}

TEST_F(CapCutRefreshJournalTest, AWriteStoppedAtAnyStepLeavesTheEventWholeOrAbsent) {
    for (const char* step : {"beforeWrite", "fileSync", "rename", "directorySync"}) {
        CapCutRefreshJournal journal(target(), 1);
        const auto stop = [step](const std::string& at) {
            if (at == step) throw std::runtime_error(at);
        };
        EXPECT_THROW(journal.record("prepared", true, stop), std::runtime_error) << step;
        EXPECT_EQ(journal.sequence(), 0) << step;
        const auto file = journal.directory() / "01-prepared.json";
        if (std::filesystem::exists(file)) {
            EXPECT_EQ(CapCutJournalFiles::read<CapCutRefreshEvent>(file).phase, "prepared") << step;
        }
        // The refresh stays held, whatever the stop left.
        journal.record("owner-windowed", false);
        EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held) << step;
        std::filesystem::remove_all(CapCutRefreshJournal::root());
    }
}

TEST_F(CapCutRefreshJournalTest, AStoredRecordThatIsNotAsWrittenIsRefusedOnReading) {
    const CapCutRefreshJournal journal(target(), 1);
    const auto binding = journal.directory() / "binding.json";
    const std::string bytes = fileBytes(binding);
    const auto rewrite = [&](const std::string& content, std::filesystem::perms mode) {
        std::filesystem::remove(binding);
        std::ofstream(binding, std::ios::binary) << content;
        std::filesystem::permissions(binding, mode);
    };
    const auto owner = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    const auto read = [&] { CapCutJournalFiles::read<CapCutRefreshBinding>(binding); };

    rewrite("", owner);
    EXPECT_EQ(capCutFailureOf(read), Case::storage);
    rewrite(bytes + std::string(16'385 - bytes.size(), ' '), owner);
    EXPECT_EQ(capCutFailureOf(read), Case::storage);
    rewrite(bytes, owner | std::filesystem::perms::group_read);
    EXPECT_EQ(capCutFailureOf(read), Case::storage);
    rewrite(bytes + std::string(16'384 - bytes.size(), ' '), owner);
    EXPECT_EQ(CapCutJournalFiles::read<CapCutRefreshBinding>(binding), journal.binding());
    // A link in its place cannot be opened: the refresh needs review.
    std::filesystem::rename(binding, journal.directory() / "elsewhere");
    std::filesystem::create_symlink(journal.directory() / "elsewhere", binding);
    EXPECT_EQ(capCutFailureOf(read), Case::held);
    EXPECT_EQ(capCutFailureOf([] { CapCutRefreshJournal::requireNoPending(); }), Case::held);
    // Keys the record does not have are ignored; a missing one is not.
    std::filesystem::remove(binding);
    auto json = nlohmann::json::parse(bytes);
    json["later"] = {{"nested", true}};
    rewrite(json.dump(), owner);
    EXPECT_EQ(CapCutJournalFiles::read<CapCutRefreshBinding>(binding), journal.binding());
    json.erase("generation");
    rewrite(json.dump(), owner);
    EXPECT_THROW(read(), platform::DecodingError);
}

}  // namespace
}  // namespace vantoro::testing
