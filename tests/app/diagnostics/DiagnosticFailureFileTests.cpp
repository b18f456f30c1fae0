#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "native/App/diagnostics/DiagnosticFailureFile.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PowerLossFiles.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using FileFailure = DiagnosticFailureFile::Failure;
using Json = nlohmann::json;

Json section() {
    Json values = Json::object();
    for (const char* name : {"stage", "kind", "code", "generation", "inputEpoch", "physical", "surface", "mode", "width",
                             "height", "pixelWidth", "pixelHeight", "mirror", "restorePhase"})
        values[name] = 0;
    values["width"] = 1512.0;
    return values;
}

std::string record(const Json& primary) { return platform::JsonWriter::canonical(Json{{"format", 1}, {"primary", primary}}); }

// The case of the refusal, or nothing when accepted.
std::optional<FileFailure::Case> fileRefusal(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const FileFailure& failure) {
        return failure.value();
    }
    return std::nullopt;
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class DiagnosticFailureFileTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        root = home() / DiagnosticFailureFile::rootName;
        fs::create_directory(root);
        fs::permissions(root, fs::perms::owner_all);
    }
    fs::path directory(int64_t generation = 4) { return DiagnosticFailureFile::generationDirectory(root, run, generation); }

    fs::path root;
    platform::Uuid run = *platform::Uuid::parse("0F5E1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B");
};

TEST_F(DiagnosticFailureFileTest, TheValidatorAdmitsOnlyTheRecordsGroupsAndRules) {
    struct Case {
        const char* name;
        Json value;
        bool accepted;
    };
    std::vector<Case> sectionCases{
        {"base names only", Json::object(), true},
        {"a trail name", {{"trail0_seq", 1}}, false},
        {"sourcePID -1", {{"sourcePID", -1}}, false},
        {"sourcePID 2^32", {{"sourcePID", 4'294'967'296}}, false},
        {"sourceBirth 1.7e15", {{"sourceBirth", 1.7e15}}, true},
        {"encodedWidth 1000001", {{"encodedWidth", 1'000'001}}, false},
        {"pipeline_encoded 2.5", {{"pipeline_encoded", 2.5}}, false},
        {"pipeline_encoded true", {{"pipeline_encoded", true}}, false},
        {"pipeline_encoded 7", {{"pipeline_encoded", 7}}, true},
        {"origin 3", {{"origin", 3}}, false},
        {"origin 2", {{"origin", 2}}, true},
        {"preservePhase 0", {{"preservePhase", 0}}, false},
        {"capcutDispatchSucceeded -1", {{"capcutDispatchSucceeded", -1}}, true},
        {"cleanupAXUnavailableCount 41", {{"cleanupAXUnavailableCount", 41}}, false},
        {"cleanupFrameX -1000000", {{"cleanupFrameX", -1'000'000}}, true},
        {"a base name beyond 2^64", {{"code", 3e19}}, false},
        {"a base name as text", {{"code", "1"}}, false},
    };
    for (const auto& c : sectionCases) {
        Json primary = section();
        primary.update(c.value);
        const auto refused = fileRefusal([&] { DiagnosticFailureFile::numeric(record(primary)); });
        EXPECT_EQ(refused, c.accepted ? std::nullopt : std::optional(FileFailure::Case::bound)) << c.name;
    }
    Json withoutPhase = section();
    withoutPhase.erase("restorePhase");
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::numeric(record(withoutPhase)); }), FileFailure::Case::bound);

    for (const auto& [name, bytes, accepted] : std::vector<std::tuple<const char*, std::string, bool>>{
             {"format alone", R"({"format":1})", true},
             {"format 2", R"({"format":2})", false},
             {"format as text", R"({"format":"1"})", false},
             {"an extra member", R"({"format":1,"note":1})", false},
             {"an array", R"([1])", false},
             {"a cleanup that is not an object", R"({"format":1,"cleanup":3})", false}}) {
        const auto refused = fileRefusal([&bytes = bytes] { DiagnosticFailureFile::numeric(bytes); });
        EXPECT_EQ(!refused, accepted) << name;
    }
    EXPECT_THROW(DiagnosticFailureFile::numeric("{\"format\":"), platform::DecodingError) << "the parser's own error";
    const std::string padded = R"({"format":1})" + std::string(65'537 - 12, ' ');
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::numeric(padded); }), FileFailure::Case::bound)
        << "too long, before parsing";
}

TEST_F(DiagnosticFailureFileTest, AFileIsWrittenOncePrivatelyAndNeverReplaced) {
    const auto folder = directory();
    EXPECT_EQ(folder, root / "run-0F5E1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B-generation-4");
    EXPECT_EQ(directory(), folder) << "an existing directory is reused";
    EXPECT_EQ(modeOf(folder), 0700u);
    const std::string bytes = record(section());
    DiagnosticFailureFile::publish(bytes, folder, "failure-12-4-primary.json");
    EXPECT_EQ(fileBytes(folder / "failure-12-4-primary.json"), bytes);
    EXPECT_EQ(modeOf(folder / "failure-12-4-primary.json"), 0600u);

    const std::string other = R"({"format":1})";
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::publish(other, folder, "failure-12-4-primary.json"); }),
              FileFailure::Case::unsafe);
    EXPECT_EQ(fileBytes(folder / "failure-12-4-primary.json"), bytes) << "the first file is unchanged";
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::publish(other, folder, "../failure-12-4-primary.json"); }),
              FileFailure::Case::unsafe);
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::publish(other, folder, "failure-12-4-other.json"); }),
              FileFailure::Case::unsafe);
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::publish(R"({"format":2})", folder, "failure-12-4-cleanup.json"); }),
              FileFailure::Case::bound);
    EXPECT_EQ(fileRefusal([&] { directory(-1); }), FileFailure::Case::bound);
}

TEST_F(DiagnosticFailureFileTest, AFullDirectoryRefusesFurtherFiles) {
    const auto folder = directory();
    for (int index = 0; index < 32; ++index) std::ofstream(folder / ("other-" + std::to_string(index)));
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::publish(R"({"format":1})", folder, "failure-1-4-primary.json"); }),
              FileFailure::Case::bound);
    EXPECT_FALSE(fs::exists(folder / "failure-1-4-primary.json"));
}

TEST_F(DiagnosticFailureFileTest, ALooseOrLinkedRootRefusesEveryWriteAndStaysAsItIs) {
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    EXPECT_EQ(fileRefusal([&] { directory(); }), FileFailure::Case::unsafe);
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_EQ(modeOf(root), 0755u);

    const auto elsewhere = home() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all);
    const auto linked = home() / "linked";
    fs::create_directory_symlink(elsewhere, linked);
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::generationDirectory(linked, run, 1); }), FileFailure::Case::unsafe);
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A generation directory replaced by a link is refused as well.
    fs::permissions(root, fs::perms::owner_all);
    fs::create_directory_symlink(elsewhere, root / "run-0F5E1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B-generation-9");
    EXPECT_EQ(fileRefusal([&] { directory(9); }), FileFailure::Case::unsafe);
    EXPECT_EQ(fileRefusal([&] {
                  DiagnosticFailureFile::publish(R"({"format":1})",
                                                 root / "run-0F5E1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B-generation-9",
                                                 "failure-1-9-primary.json");
              }),
              FileFailure::Case::unsafe);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(DiagnosticFailureFileTest, TheFileIsSyncedBeforeItCountsAndAFailedSyncIsADurabilityFailure) {
    const auto folder = directory();
    {
        PowerLossFiles files;
        DiagnosticFailureFile::publish(R"({"format":1})", folder, "failure-1-4-primary.json");
        files.loseUnsyncedState();
    }
    EXPECT_EQ(fileBytes(folder / "failure-1-4-primary.json"), R"({"format":1})") << "written and synced before success";

    PowerLossFiles files;
    files.failNext(PowerLossFiles::Call::fileSync, EIO);
    EXPECT_EQ(fileRefusal([&] { DiagnosticFailureFile::publish(R"({"format":1})", folder, "failure-1-4-cleanup.json"); }),
              FileFailure::Case::durability);
    EXPECT_FALSE(fs::exists(folder / "failure-1-4-cleanup.json")) << "a file whose sync failed is never published";
}

}  // namespace
}  // namespace vantoro::testing
