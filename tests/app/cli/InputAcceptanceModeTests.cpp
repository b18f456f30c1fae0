#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "platform/mac/SyntheticEvents.h"
#include "platform/sim/Commands.h"
#include "platform/machine/FaultRule.h"
#include "platform/machine/RunningApp.h"
#include "platform/sim/SimState.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

constexpr const char* kOption = "--probe-owned-input-acceptance";
constexpr const char* kNoTrust = "Existing Accessibility authority is required; no prompt was requested.\n";
constexpr const char* kClipboardHeld =
    "Clipboard restoration held; process remains open with original RAM snapshot. Do not kill it.";
constexpr const char* kKept = "Clipboard restoration was not accepted; current clipboard retained by explicit local choice.";
constexpr const char* kRestored = "Test failed; original clipboard restored by explicit local choice.";
constexpr const char* kForeign = "another app's private words";

// The user's clipboard: rich and plain text, then raw bytes (a zero byte and
// bytes above 0x7F) that are no text at all.
const nlohmann::json kUserClipboard = nlohmann::json::array({
    nlohmann::json::array(
        {{{"type", "public.html"}, {"data", "PGI+aGk8L2I+"}}, {{"type", "public.utf8-plain-text"}, {"data", "aGk="}}}),
    nlohmann::json::array({{{"type", "com.example.raw"}, {"data", "AP+AAQ=="}}}),
});

// A choice on the clipboard hold, made from the keyboard: Tab to the button, Space to press it.
enum class HoldChoice { keepCurrent = 1, restoreSaved = 2 };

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
    void script(const nlohmann::json& commands) const {
        simulatedMac().transact([&](sim::SimState& state) { sim::Commands::runScript(state, commands); });
    }
    nlohmann::json pasteboardItems() const { return simulatedMac().read().pasteboard.items; }
    // Every line of the result file, each checked to be compact and sorted.
    std::vector<nlohmann::json> lines() const {
        std::vector<nlohmann::json> parsed;
        std::istringstream text(contents(result()));
        for (std::string line; std::getline(text, line);) {
            parsed.push_back(nlohmann::json::parse(line, nullptr, false));
            EXPECT_EQ(parsed.back().dump(), line);
        }
        return parsed;
    }
    // Runs the self-test with the paste stage until its hold line is in the
    // result file, then makes `choice` at the hold; the exit status, or -1.
    int runThroughHold(HoldChoice choice) const {
        QProcess process;
        process.start(QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"),
                      {kOption, QString::fromStdString(result()), "--include-paste"});
        if (!process.waitForStarted()) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (process.state() == QProcess::Running && contents(result()).find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            process.waitForFinished(20);
        }
        if (process.state() == QProcess::Running) {
            for (int tab = 0; tab < static_cast<int>(choice); ++tab) press(48);
            press(49);
        }
        if (!process.waitForFinished(60'000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // A key the user presses on the Mac, while the self-test is in front.
    static void press(uint16_t key) {
        for (const bool down : {true, false})
            platform::SyntheticEvents::post(*platform::SyntheticEvents::createKeyboardEvent(std::nullopt, key, down));
    }
    static std::vector<std::string> cases(const nlohmann::json& line) {
        std::vector<std::string> names;
        for (const auto& step : line["steps"]) names.push_back(step["case"]);
        return names;
    }
    // With a clipboard it cannot read whole, the run with the paste stage
    // fails before its clipboard test, keeps no backup, and leaves the
    // clipboard as `items`, unchanged.
    void expectUnreadableClipboardKept(const nlohmann::json& items) const {
        const int64_t count = simulatedMac().read().pasteboard.changeCount;
        const auto ran = run({kOption, result(), "--include-paste"});
        EXPECT_EQ(ran.exitCode, 1) << ran.err;
        const auto line = onlyLine();
        EXPECT_EQ(line["error"], "clipboardUnavailable");
        EXPECT_EQ(line["clipboardTestAttempted"], false);
        EXPECT_EQ(line["clipboardRAMBackupRetained"], false);
        EXPECT_EQ(pasteboardItems(), items);
        EXPECT_EQ(simulatedMac().read().pasteboard.changeCount, count);
    }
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
    EXPECT_EQ(cases(line), (std::vector<std::string>{"expired local operation refused without text",
                                                     "production Unicode posting ASCII", "caret left twice", "backspace",
                                                     "forward delete", "CJK and surrogate pair", "grapheme caret and delete",
                                                     "shift selection replacement", "combining Unicode replacement",
                                                     "modified word delete", "actual arrow Fn NumericPad flags observed"}));
    // The last text, e with its combining accent, the emoji's pair and the CJK unit.
    EXPECT_EQ(line["steps"].back()["textUTF16"], nlohmann::json::array({0x65, 0x301, 0xD83D, 0xDE42, 0x4E2D}));
    EXPECT_EQ(line["responderActions"], nlohmann::json::array({"selectAll:", "selectAll:", "selectAll:"}));
    // The refused commit posted nothing: no posted event carries its text.
    for (const auto& posted : line["postedKeyEvents"]) EXPECT_NE(posted["utf16"], nlohmann::json::array({'M'})) << posted;
    // The workspace forgot the ended self-test, so the next run is not refused as a second instance.
    const auto apps = simulatedMac().readShared()->apps;
    EXPECT_TRUE(std::none_of(apps.begin(), apps.end(), [](const sim::RunningApp& app) { return app.realProcess; }));
}

// The paste goes through the machine's pasteboard, which the user's clipboard
// shares; whatever it held comes back byte for byte, an empty one empty.
TEST_F(InputAcceptanceModeTest, ThePastedMarkerArrivesAndTheUsersClipboardComesBackByteForByte) {
    for (const auto& clipboard : {kUserClipboard, nlohmann::json::array()}) {
        SCOPED_TRACE(clipboard.dump());
        std::filesystem::remove(result());
        script({{{"command", "copyToPasteboard"}, {"items", clipboard}}});
        const auto ran = run({kOption, result(), "--include-paste"});
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        const auto line = onlyLine();
        EXPECT_EQ(line["success"], true);
        EXPECT_EQ(line["clipboardTestAttempted"], true);
        EXPECT_EQ(line["clipboardRestored"], true);
        EXPECT_EQ(line["clipboardRAMBackupRetained"], false);
        const auto names = cases(line);
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(
            std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"actual arrow Fn NumericPad flags observed", "production clipboard Cmd V actual insertion",
                                      "all original clipboard representations restored and byte-verified in RAM"}));
        // "é🙂中" and the 54 units of the marker: "Vantoro-owned-", a UUID, "-中🙂".
        const auto pasted = line["steps"][names.size() - 2];
        EXPECT_EQ(pasted["textUTF16"].size(), 59u);
        EXPECT_EQ(pasted["caret"], 59);
        EXPECT_EQ(line["responderActions"].back(), "paste:");
        EXPECT_EQ(pasteboardItems(), clipboard);
    }
}

TEST_F(InputAcceptanceModeTest, AClipboardItsOwnerCannotProvideFailsTheRunAndStaysUntouched) {
    const auto promised = nlohmann::json::array({nlohmann::json::array(
        {{{"type", "public.utf8-plain-text"}, {"data", "aGk="}}, {{"type", "com.example.promised"}, {"data", nullptr}}})});
    script({{{"command", "copyToPasteboard"}, {"items", promised}}});
    expectUnreadableClipboardKept(promised);
}

TEST_F(InputAcceptanceModeTest, AClipboardWhoseItemsCannotBeListedFailsTheRunAndStaysUntouched) {
    script({{{"command", "copyToPasteboard"}, {"items", kUserClipboard}},
            {{"command", "addFault"}, {"operation", "pasteboardItems"}, {"effect", "fail"}, {"skip", 0}}});
    expectUnreadableClipboardKept(kUserClipboard);
}

// Another application copies after the marker was written and before the
// paste reads the pasteboard (the first plain-text read of the stage is the
// clipboard writer's own check), so the paste inserts its text. That text is
// the user's, not the test's: no line records it, and nothing overwrites it
// without the user's choice.
TEST_F(InputAcceptanceModeTest, AForeignCopyBeforeThePasteHoldsTheClipboardAndKeepsItsTextOutOfTheResult) {
    script({{{"command", "copyToPasteboard"}, {"items", kUserClipboard}},
            {{"command", "addFault"},
             {"operation", "pasteboardString"},
             {"effect", "mutate"},
             {"skip", 1},
             {"value", nlohmann::json::array({{{"command", "copyToPasteboard"}, {"text", kForeign}}})}}});
    EXPECT_EQ(runThroughHold(HoldChoice::keepCurrent), 1);
    const auto written = lines();
    ASSERT_EQ(written.size(), 2u) << contents(result());
    EXPECT_EQ(written[0]["success"], false);
    EXPECT_EQ(written[0]["error"], kClipboardHeld);
    EXPECT_EQ(written[0]["clipboardRAMBackupRetained"], true);
    EXPECT_EQ(written[1]["error"], kKept);
    EXPECT_EQ(written[1]["clipboardRAMBackupRetained"], false);
    EXPECT_EQ(written[1]["clipboardRestored"], false);
    EXPECT_EQ(cases(written[1]).back(), "explicit choice kept current clipboard and discarded RAM backup");
    // The steps after the paste say only that it did not match, and how long it was.
    const auto failure = written[1]["steps"][written[1]["steps"].size() - 2];
    EXPECT_EQ(failure["case"], "failure actual text and caret");
    EXPECT_FALSE(failure.contains("textUTF16"));
    EXPECT_EQ(failure["pasteMatched"], false);
    EXPECT_EQ(failure["pastedUTF16Length"], std::string(kForeign).size());
    EXPECT_EQ(contents(result()).find("private"), std::string::npos);
    const auto units = nlohmann::json::array({'p', 'r', 'i', 'v', 'a', 't', 'e'}).dump();
    EXPECT_EQ(contents(result()).find(units.substr(1, units.size() - 2)), std::string::npos);
    // Keep current left the other application's copy in place.
    EXPECT_EQ(simulatedMac().read().pasteboard.items,
              nlohmann::json::array({nlohmann::json::array(
                  {{{"type", "public.utf8-plain-text"}, {"data", "YW5vdGhlciBhcHAncyBwcml2YXRlIHdvcmRz"}}})}));
}

// A clipboard write that fails leaves a pasteboard the test cannot prove to
// hold only its marker: the commit is "unknown", the hold comes up, and the
// user's choice puts the saved clipboard back.
TEST_F(InputAcceptanceModeTest, AFailedMarkerWriteHoldsTheClipboardUntilTheUserRestoresIt) {
    script({{{"command", "copyToPasteboard"}, {"items", kUserClipboard}},
            {{"command", "addFault"}, {"operation", "pasteboardWrite"}, {"effect", "fail"}}});
    EXPECT_EQ(runThroughHold(HoldChoice::restoreSaved), 1);
    const auto written = lines();
    ASSERT_EQ(written.size(), 2u) << contents(result());
    EXPECT_EQ(written[0]["error"], kClipboardHeld);
    EXPECT_EQ(written[1]["error"], kRestored);
    EXPECT_EQ(written[1]["clipboardRestored"], true);
    EXPECT_EQ(written[1]["clipboardRAMBackupRetained"], false);
    EXPECT_EQ(cases(written[1]).back(), "explicit choice restored saved clipboard");
    EXPECT_EQ(pasteboardItems(), kUserClipboard);
}

}  // namespace
}  // namespace vantoro::testing
