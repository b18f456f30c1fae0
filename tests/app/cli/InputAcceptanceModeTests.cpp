#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/machine/FaultRule.h"
#include "platform/machine/RunningApp.h"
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
    // The result file holds exactly one compact, sorted line.
    nlohmann::json onlyLine() const {
        const auto text = contents(result());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        const auto line = nlohmann::json::parse(text.substr(0, text.find('\n')), nullptr, false);
        EXPECT_EQ(line.dump() + "\n", text);
        EXPECT_EQ(line["format"], "vantoro-owned-input-acceptance-v1");
        return line;
    }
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

// A refused activation leaves another application in front, so the focus
// wait gives up after its bound and the run fails without typing anything.
TEST_F(InputAcceptanceModeTest, AWindowThatNeverOwnsTheFocusFailsUnsafeWithOneResultLine) {
    simulatedMac().transact([](sim::SimState& state) { state.addFault(sim::FaultRule{.operation = "ownApplicationActivate"}); });
    const auto ran = run({kOption, result()});
    EXPECT_EQ(ran.exitCode, 1) << ran.err;
    EXPECT_FALSE(ran.startedApplication);
    struct stat info {};
    ASSERT_EQ(::stat(result().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto line = onlyLine();
    EXPECT_EQ(line["success"], false);
    EXPECT_EQ(line["error"], "unsafe");
    EXPECT_EQ(line["clipboardTestAttempted"], false);
    EXPECT_EQ(line["postedKeyEvents"], nlohmann::json::array());
    ASSERT_EQ(line["steps"].size(), 1u);
    EXPECT_EQ(line["steps"][0]["case"], "failure actual text and caret");
    EXPECT_EQ(line["steps"][0]["textUTF16"], nlohmann::json::array());
}

TEST_F(InputAcceptanceModeTest, TheTypedProbePassesThroughTheRealControllerAndTextView) {
    const auto ran = run({kOption, result()});
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    const auto line = onlyLine();
    EXPECT_EQ(line["success"], true);
    EXPECT_FALSE(line.contains("error"));
    EXPECT_EQ(line["scope"], "production InputController to owned OS NSTextView; no transport or physical-phone acceptance");
    EXPECT_EQ(line["noSpaceOrDisplayAPIs"], true);
    EXPECT_EQ(line["clipboardTestAttempted"], false);
    EXPECT_EQ(line["clipboardRAMBackupRetained"], false);
    std::vector<std::string> cases;
    for (const auto& step : line["steps"]) cases.push_back(step["case"]);
    EXPECT_EQ(cases, (std::vector<std::string>{"expired local operation refused without text", "production Unicode posting ASCII",
                                               "caret left twice", "backspace", "forward delete", "CJK and surrogate pair",
                                               "grapheme caret and delete", "shift selection replacement",
                                               "combining Unicode replacement", "modified word delete",
                                               "actual arrow Fn NumericPad flags observed"}));
    // The last text, e with its combining accent, the emoji's pair and the CJK unit.
    EXPECT_EQ(line["steps"].back()["textUTF16"], nlohmann::json::array({0x65, 0x301, 0xD83D, 0xDE42, 0x4E2D}));
    EXPECT_EQ(line["responderActions"], nlohmann::json::array({"selectAll:", "selectAll:", "selectAll:"}));
    // The refused commit posted nothing: no posted event carries its text.
    for (const auto& posted : line["postedKeyEvents"]) EXPECT_NE(posted["utf16"], nlohmann::json::array({'M'})) << posted;
    // The workspace forgot the ended self-test, so the next run is not refused as a second instance.
    const auto apps = simulatedMac().readShared()->apps;
    EXPECT_TRUE(std::none_of(apps.begin(), apps.end(), [](const sim::RunningApp& app) { return app.realProcess; }));
}

}  // namespace
}  // namespace vantoro::testing
