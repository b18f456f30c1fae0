#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/files/Directories.h"
#include "platform/encoding/Sha256.h"
#include "platform/mac/DisplayServices.h"
#include "platform/machine/RunningApp.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/RefusingAddress.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

constexpr const char* kRun = "6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B";
constexpr const char* kRunLower = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
constexpr const char* kReview = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr const char* kCensusReturnHeldWithoutRun =
    "Census return review held; no effect was replayed. The operation could not be completed. (JournalError error 0.)\n";
// Display 7 does not exist: the probe is held before any child starts.
constexpr const char* kCalibrationRefusal =
    "Owned fixture calibration held: Vantoro could not check how this Mac keeps windows on every desktop.\n";

enum class Ends { application, status };

struct DispatchCase {
    const char* name;
    std::vector<std::string> arguments;
    Ends ends;
    int status = 0;
    std::string out;
    std::string err;
};

class EntryDispatchTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        // The application reads the keychain at launch; never the user's own.
        KeyringSession::shared();
        // Its update check at launch is refused at once instead of going to the real website.
        setEnvironment("VANTORO_TEST_WEBSITE", unanswered_.origin());
    }

    static QStringList list(const std::vector<std::string>& arguments) {
        QStringList out;
        for (const auto& argument : arguments) out << QString::fromStdString(argument);
        return out;
    }

    // Another Vantoro, as the workspace lists it.
    void addRunningVantoro() {
        simulatedMac().transact([](sim::SimState& state) {
            state.addApp(sim::RunningApp{.bundleIdentifier = "com.vantoro.mac", .name = "Vantoro"});
        });
    }

    // The simulated Mac's record of the process searches: a rule that lets
    // the next kRecordedSearches searches pass and counts them.
    static constexpr uint32_t kRecordedSearches = 1000;
    void recordProcessSearches() {
        simulatedMac().transact([](sim::SimState& state) {
            SimScenario::addFault(state, "processSearch", sim::FaultEffect::fail, nullptr, kRecordedSearches);
        });
    }
    uint32_t processSearches() const {
        for (const auto& rule : simulatedMac().read().faults) {
            if (rule.operation == "processSearch") return kRecordedSearches - rule.skip;
        }
        return kRecordedSearches;
    }

    void expectCase(const DispatchCase& expected) {
        SCOPED_TRACE(expected.name);
        const ProgramRun run = runProgram(list(expected.arguments));
        if (expected.ends == Ends::application) {
            EXPECT_TRUE(run.startedApplication);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            return;
        }
        EXPECT_FALSE(run.startedApplication);
        EXPECT_EQ(run.exitCode, expected.status);
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
    }

    RefusingAddress unanswered_;
};

TEST_F(EntryDispatchTest, TestsTheArgumentsInTheirOrderWithTheirShapesAndStatuses) {
    simulatedMac().transact([](sim::SimState& state) {
        state.permissions.screenRecording = true;
        state.permissions.accessibility = false;
    });
    const std::string permissions = "{\"screenRecording\":true,\"accessibility\":false}\n";
    const std::vector<DispatchCase> cases = {
        {"the admin probe anywhere wins over a review at position 1, whose shape it then refuses",
         {"--review-closed-frame", "--probe-admin-diagnostics"},
         Ends::status,
         1,
         "",
         "Diagnostic test refused or outcome unknown. Any intent is retained. Reconcile before another test; no delivery is "
         "confirmed.\n"},
        {"permission probe", {"--probe-permissions"}, Ends::status, 0, permissions, ""},
        {"an anywhere option after another word", {"x", "--probe-permissions"}, Ends::status, 0, permissions, ""},
        {"lower-case canonical run", {"--inspect-current-closure", kRunLower, kRun}, Ends::status, 2, "", ""},
        {"lower-case review run", {"--inspect-current-closure", kRun, kRunLower}, Ends::status, 2, "", ""},
        {"lower-case run where a plain UUID is enough elsewhere",
         {"--inspect-owned-display-retirement", kRunLower, kReview},
         Ends::status,
         2,
         "",
         ""},
        {"wrong count", {"--inspect-census-return-retirement", kRun, "extra"}, Ends::status, 2, "", ""},
        {"a checked mode handed to its runner, which finds no such run",
         {"--inspect-census-return-retirement", kRun},
         Ends::status,
         1,
         "",
         kCensusReturnHeldWithoutRun},
        {"a plain UUID in either case, the run then refused by the review",
         {"--inspect-unknown-desktop-visit", kRunLower},
         Ends::status,
         1,
         "",
         "Desktop visit review held; do not replay or rewrite the historical visit. The operation could not be completed. "
         "(JournalError error 6.)\n"},
        {"display +7", {"--probe-owned-sticky-calibration", "+7"}, Ends::status, 1, "", kCalibrationRefusal},
        {"display 0", {"--probe-owned-sticky-calibration", "0"}, Ends::status, 2, "", ""},
        {"display -5", {"--probe-owned-sticky-calibration", "-5"}, Ends::status, 2, "", ""},
        {"display past 32 bits", {"--probe-owned-sticky-calibration", "4294967296"}, Ends::status, 2, "", ""},
        {"calibration child with an argument", {"--owned-sticky-calibration-child", "x"}, Ends::status, 2, "", ""},
        {"position option elsewhere refuses",
         {"x", "--retire-released-fullscreen-source-absent", kRun, "a", "b"},
         Ends::status,
         2,
         "",
         ""},
        {"relative qualification folder",
         {"--probe-native-desktop-fit", "--desktop-census-preview", "relative"},
         Ends::status,
         2,
         "",
         ""},
        {"local recovery usage",
         {"--review-and-restore-native-reverse", kRun},
         Ends::status,
         2,
         "",
         "Expected exact original run, review UUID and source SHA256; child reconciliation also needs exact child run, "
         "intent and source SHA256.\n"},
        {"route probe with evidence",
         {"--probe-native-display-route", "--capture-file", "/tmp/x"},
         Ends::status,
         2,
         "",
         "The display route probe does not create capture evidence.\n"},
        {"native capture probe off the retina path",
         {"--probe-capture", "--native-spaces"},
         Ends::status,
         2,
         "",
         "Native capture qualification requires the mirrored --retina-phone path.\n"},
        // Without its session the guard child ends before it touches anything.
        {"audio guard without a session", {"--local-audio-guard"}, Ends::status, 2, "", ""},
        {"first-argument option at position 2", {"x", "--review-closed-frame", kRun, kRun}, Ends::application},
        {"remote audio probe without its file", {"--probe-remote-audio"}, Ends::application},
        {"unknown word", {"hello.txt"}, Ends::application},
        {"no arguments", {}, Ends::application},
    };
    for (const auto& one : cases) expectCase(one);
}

TEST_F(EntryDispatchTest, AnotherRunningInstanceRefusesTheModesThatMustRunAlone) {
    addRunningVantoro();
    const std::vector<DispatchCase> cases = {
        {"running-instance mode", {"--inspect-unarmed-desktop-census", kRun}, Ends::status, 2, "", ""},
        {"exclusive mode", {"--inspect-closed-frame-review", kRun, kRun}, Ends::status, 2, "", ""},
        {"local recovery",
         {"--review-and-restore-native-reverse", kRun, kReview, "sha"},
         Ends::status,
         2,
         "",
         "Quit Vantoro before local recovery.\n"},
        {"desktop qualification",
         {"--probe-native-desktop-fit", "--desktop-preview-only", "/tmp/q"},
         Ends::status,
         2,
         "",
         "Quit the other Vantoro instance before desktop qualification.\n"},
        {"native capture probe",
         {"--probe-native-display-route"},
         Ends::status,
         2,
         "",
         "Quit Vantoro before the explicit native capture probe.\n"},
        {"a mode without a single-instance check",
         {"--inspect-census-return-retirement", kRun},
         Ends::status,
         1,
         "",
         kCensusReturnHeldWithoutRun},
    };
    for (const auto& one : cases) expectCase(one);
}

// A real process named like the transport helper, as pgrep sees it.
class NamedProcess {
public:
    explicit NamedProcess(const std::filesystem::path& folder) {
        const auto program = folder / "mac-transport";
        std::filesystem::copy_file("/bin/sleep", program);
        process_.start(QString::fromStdString(program.string()), {"60"});
        process_.waitForStarted();
    }
    ~NamedProcess() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

// Both steps report what holds them on standard error with status 1.
TEST_F(EntryDispatchTest, TheOwnedDisplayRetirementReportsWhatHoldsIt) {
    std::filesystem::create_directories(platform::Directories::applicationSupport());
    const std::string held = "Owned-display review held; preserve all history. ";
    const std::vector<DispatchCase> cases = {
        {"a run that does not exist",
         {"--inspect-owned-display-retirement", kRun, kReview},
         Ends::status,
         1,
         "",
         held + "The operation could not be completed. (JournalError error 0.)\n"},
        {"a wrong acknowledgement word",
         {"--review-owned-display-retirement", kRun, kReview, "a", "b", "c", "d", "manifest.json", "end-observed"},
         Ends::status,
         1,
         "",
         held + "The operation could not be completed. (JournalError error 6.)\n"},
    };
    for (const auto& one : cases) expectCase(one);
}

// A run whose owner (a real child) was killed with its display armed and
// observed, retired through both modes with a reviewer's bundle of 0.1.88.
TEST_F(EntryDispatchTest, TheOwnedDisplayRetirementRunsBothSteps) {
    std::filesystem::create_directories(platform::Directories::applicationSupport());
    const auto run = NativeSpaceStorage::newRun();
    killWhenStopped(testBinaryDir() + "/tests/doubles/session-child", {run.string(), "observe-and-stop"});
    const std::string uuid = platform::DisplayServices::uuid(platform::DisplayServices::mainDisplayID()).value();
    const std::string id = run.filename().string();

    const ProgramRun inspection = runProgram(list({"--inspect-owned-display-retirement", id, uuid}));
    ASSERT_EQ(inspection.exitCode, 0) << inspection.err;
    const auto pins = nlohmann::json::parse(inspection.out);

    const auto bundle = home() / "Reviewer.app";
    std::filesystem::create_directories(bundle / "Contents/Resources");
    std::filesystem::copy_file(std::filesystem::path(testBundle()) / "Contents/Info.plist", bundle / "Contents/Info.plist");
    const auto builtManifest = std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json";
    auto manifest = nlohmann::json::parse(std::ifstream(builtManifest));
    manifest["version"] = "0.1.88";
    const auto manifestFile = bundle / "Contents/Resources/release-source.json";
    std::ofstream(manifestFile) << manifest.dump();
    std::filesystem::permissions(manifestFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());

    const ProgramRun review =
        runProgram(list({"--review-owned-display-retirement", id, uuid, pins.at("ledgerSHA256").get<std::string>(),
                         pins.at("metadataSHA256").get<std::string>(), pins.at("observationSHA256").get<std::string>(),
                         platform::Sha256::hex(manifest.dump()), manifestFile.string(),
                         "end-observed-owned-display-authority-no-cleanup-success"}));
    EXPECT_EQ(review.exitCode, 0) << review.err;
    EXPECT_EQ(review.out,
              "Observed owned-display authority ended. Original history is preserved; no display or window effect was "
              "replayed.\n");
    EXPECT_TRUE(std::filesystem::exists(run / "owned-display-observed-retirement.json"));
}

// The refusal is the search's own answer: it ran for the application's name,
// then for the helper's, which it found.
TEST_F(EntryDispatchTest, ARunningTransportHelperRefusesTheExclusiveModes) {
    NamedProcess helper(home());
    recordProcessSearches();
    const std::vector<DispatchCase> cases = {
        {"closed-frame review", {"--inspect-closed-frame-review", kRun, kRun}, Ends::status, 2, "", ""},
        {"owned-display retirement", {"--inspect-owned-display-retirement", kRun, kReview}, Ends::status, 2, "", ""},
        {"observed-recovery review", {"anything", "--review-capcut-observed-recovery", "b"}, Ends::status, 2, "", ""},
    };
    for (const auto& one : cases) {
        const uint32_t before = processSearches();
        expectCase(one);
        EXPECT_EQ(processSearches(), before + 2) << one.name;
    }
}

// A search tool that fails refuses as another instance does, without output.
TEST_F(EntryDispatchTest, AFailingProcessSearchRefusesTheExclusiveModesSilently) {
    const std::vector<DispatchCase> cases = {
        {"closed-frame review", {"--inspect-closed-frame-review", kRun, kRun}, Ends::status, 2, "", ""},
        {"observed-recovery review", {"anything", "--review-capcut-observed-recovery", "b"}, Ends::status, 2, "", ""},
    };
    for (const auto& one : cases) {
        simulatedMac().transact(
            [](sim::SimState& state) { SimScenario::addFault(state, "processSearch", sim::FaultEffect::fail); });
        expectCase(one);
        EXPECT_FALSE(simulatedMac().read().hasFault("processSearch")) << one.name << ": the search ran and failed";
    }
}

TEST_F(EntryDispatchTest, TheCodecProbeEncodesOneFrameAndOnePacket) {
    const ProgramRun run = runProgram({"--probe-codecs"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex("\\{\"hardwareH264Bytes\":[1-9][0-9]*\\}\n"
                                                     "\\{\"opusBytes\":[1-9][0-9]*\\}\n")))
        << run.out;
}

TEST_F(EntryDispatchTest, TheApplicationQuitsOnceOnTwoQuitRequests) {
    const ProgramRun run = runProgram({}, 2);
    EXPECT_TRUE(run.startedApplication);
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
}  // namespace vantoro::testing
