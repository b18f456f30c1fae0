#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/sim/RunningApp.h"
#include "platform/sim/SimState.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

constexpr const char* kOption = "--probe-owned-input-acceptance";
constexpr const char* kNoTrust = "Existing Accessibility authority is required; no prompt was requested.\n";

// The self-test run as the real program against this test's simulated Mac.
class InputAcceptanceModeTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        trust(true);
    }
    void trust(bool trusted) {
        simulatedMac().transact([trusted](sim::SimState& state) { state.permissions.accessibility = trusted; });
    }
    static ProgramRun run(const std::vector<std::string>& arguments) {
        QStringList list;
        for (const auto& argument : arguments) list << QString::fromStdString(argument);
        return runProgram(list);
    }
    std::string result() const { return (home() / "r.jsonl").string(); }
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(InputAcceptanceModeTest, ABadShapeExitsWithTheUsageCodeAndCreatesNothing) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no path", {kOption}},
        {"five arguments", {kOption, result(), "--include-paste", "extra"}},
        {"a relative path", {kOption, "r.jsonl"}},
        {"another fourth argument", {kOption, result(), "--include-pastes"}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const auto ran = run(one.arguments);
        EXPECT_EQ(ran.exitCode, 64) << ran.err;
        EXPECT_FALSE(ran.startedApplication);
        EXPECT_FALSE(std::filesystem::exists(result()));
    }
}

TEST_F(InputAcceptanceModeTest, AnythingAtTheResultPathExitsWithTheCannotCreateCodeAndStaysAsItWas) {
    const auto existing = home() / "r.jsonl";
    std::ofstream(existing) << "earlier run\n";
    auto ran = run({kOption, existing.string()});
    EXPECT_EQ(ran.exitCode, 73) << ran.err;
    EXPECT_EQ(contents(existing), "earlier run\n");

    const auto target = home() / "target";
    std::ofstream(target) << "elsewhere\n";
    const auto link = home() / "link.jsonl";
    std::filesystem::create_symlink(target, link);
    ran = run({kOption, link.string(), "--include-paste"});
    EXPECT_EQ(ran.exitCode, 73) << ran.err;
    EXPECT_EQ(contents(target), "elsewhere\n");

    ran = run({kOption, (home() / "missing" / "r.jsonl").string()});
    EXPECT_EQ(ran.exitCode, 73) << ran.err;
}

TEST_F(InputAcceptanceModeTest, AnotherInstanceExitsWithTheTemporaryFailureCodeBeforeAnyFile) {
    simulatedMac().transact(
        [](sim::SimState& state) { state.addApp(sim::RunningApp{.bundleIdentifier = "com.vantoro.mac", .name = "Vantoro"}); });
    trust(false);
    const auto ran = run({kOption, result()});
    EXPECT_EQ(ran.exitCode, 75) << ran.err;
    EXPECT_TRUE(ran.err.empty()) << ran.err;
    EXPECT_FALSE(std::filesystem::exists(result()));
}

TEST_F(InputAcceptanceModeTest, MissingTrustExitsWithTheNoPermissionCodeWithoutPromptOrFile) {
    trust(false);
    const auto ran = run({kOption, result(), "--include-paste"});
    EXPECT_EQ(ran.exitCode, 77);
    EXPECT_EQ(ran.err, kNoTrust);
    EXPECT_TRUE(ran.out.empty()) << ran.out;
    EXPECT_FALSE(std::filesystem::exists(result()));
}

// The simulated Mac never puts this process in front, so the focus wait
// must give up after its bound and fail the run without typing anything.
TEST_F(InputAcceptanceModeTest, AWindowThatNeverOwnsTheFocusFailsUnsafeWithOneResultLine) {
    const auto ran = run({kOption, result()});
    EXPECT_EQ(ran.exitCode, 1) << ran.err;
    EXPECT_FALSE(ran.startedApplication);
    struct stat info {};
    ASSERT_EQ(::stat(result().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto text = contents(result());
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    const auto line = nlohmann::json::parse(text);
    EXPECT_EQ(line.dump() + "\n", text);
    EXPECT_EQ(line["format"], "vantoro-owned-input-acceptance-v1");
    EXPECT_EQ(line["success"], false);
    EXPECT_EQ(line["error"], "unsafe");
    EXPECT_EQ(line["noSpaceOrDisplayAPIs"], true);
    EXPECT_EQ(line["clipboardTestAttempted"], false);
    EXPECT_EQ(line["postedKeyEvents"], nlohmann::json::array());
    ASSERT_EQ(line["steps"].size(), 1u);
    EXPECT_EQ(line["steps"][0]["case"], "failure actual text and caret");
    EXPECT_EQ(line["steps"][0]["textUTF16"], nlohmann::json::array());
}

}  // namespace
}  // namespace vantoro::testing
