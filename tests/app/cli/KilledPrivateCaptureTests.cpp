#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/retiring/NativeOwnedDisplayObservedRetirementSteps.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/files/Directories.h"
#include "platform/mac/DisplayServices.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/AdoptedChildren.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace Retirement = NativeOwnedDisplayObservedRetirement;

// The application streaming its private display, killed without any chance
// to clean up: its run must keep every other writer out until an operator's
// retirement proves the display gone and the physical display restored.
class KilledPrivateCaptureTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = true; });
    }

    // The application's processes (of any mode) that run with this test's home.
    int programsOfThisHome() const {
        const std::string wanted = "HOME=" + home().string();
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream comm(entry.path() / "comm");
            std::string command;
            if (!std::getline(comm, command) || command != "VantoroMac") continue;
            std::ifstream environ(entry.path() / "environ", std::ios::binary);
            std::string variable;
            while (std::getline(environ, variable, '\0')) {
                if (variable == wanted) ++count;
            }
        }
        return count;
    }

    // This program's children that run the application: with the killed
    // program reaped, each is one it left behind.
    static int adoptedPrograms() {
        const std::string self = std::to_string(::getpid());
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::istringstream fields(line.substr(close + 1));
            char state = '?';
            std::string parent;
            if (line.substr(open + 1, close - open - 1) == "VantoroMac" && fields >> state >> parent && parent == self) ++count;
        }
        return count;
    }

    // A copy of this build's bundle of another version, as the main bundle
    // a reviewer runs; answers its manifest's bytes.
    std::string useReviewerBundle(const std::string& version) {
        const auto bundle = home() / ("Reviewer-" + version + ".app");
        std::filesystem::create_directories(bundle / "Contents/Resources");
        std::filesystem::copy_file(std::filesystem::path(testBundle()) / "Contents/Info.plist", bundle / "Contents/Info.plist");
        auto manifest =
            nlohmann::json::parse(fileBytes(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json"));
        manifest["version"] = version;
        const std::string bytes = manifest.dump();
        writeFile(bundle / "Contents/Resources/release-source.json", bytes);
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());
        return bytes;
    }
};

TEST_F(KilledPrivateCaptureTest, ARunKilledWhileStreamingHoldsUntilItsRetirement) {
    QProcess process;
    ASSERT_TRUE(startProgram(process, {"--probe-capture", "--native-spaces", "--retina-phone"}));
    const std::string out = readOutputUntil(process, "LOCAL_CAPTURE_READY");
    ASSERT_NE(out.find("LOCAL_CAPTURE_READY"), std::string::npos) << out << process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished();

    const auto runs = NativeSpaceStorage::recoverableRuns();
    ASSERT_EQ(runs.size(), 1u) << "only the killed capture's run owes its recovery";
    const auto run = runs.front();
    const auto ledger = Ledger::decode(fileBytes(run / DurableJournal::kFileName));
    ASSERT_TRUE(ledger.ownedDisplay);
    const auto record = *ledger.ownedDisplay;
    ASSERT_TRUE(record.dispatchArmed && record.surface) << "armed and observed before it streamed";
    EXPECT_FALSE(record.released);
    EXPECT_FALSE(platform::DisplayServices::isOnline(*record.surface)) << "the display ended with its owner";
    EXPECT_FALSE(newWriterAdmitted()) << "the killed run still holds";

    // Whatever the killed application left running ends by itself; until it
    // has, the retirement's single-instance check sees it. Those processes'
    // parent was killed, so this program adopted them and reaps them: one
    // still exiting shows no environment yet is not a zombie to reap, so the
    // wait is also for every adopted one to be gone.
    EXPECT_TRUE(waitUntil(
        [this] {
            reapEndedChildren();
            return programsOfThisHome() == 0 && adoptedPrograms() == 0;
        },
        std::chrono::seconds(20)))
        << "a process of the killed application outlived it";
    ASSERT_EQ(programsOfThisHome(), 0) << "a process of the killed application outlived it";

    const std::string physicalUUID = platform::DisplayServices::uuid(record.binding.physical).value();
    const auto pins = Retirement::Inspection::fromJson(nlohmann::json::parse(runTask(Retirement::inspect(run, physicalUUID))));
    const std::string manifest = useReviewerBundle("0.1.88");
    runTask(Retirement::retire(run, pins.ledgerSHA256, pins.metadataSHA256, pins.observationSHA256, physicalUUID,
                               ReceiptFiles::hash(manifest), manifest));
    EXPECT_TRUE(Retirement::completed(run, fileBytes(run / DurableJournal::kFileName)));
    EXPECT_TRUE(newWriterAdmitted()) << "the retirement released the run";
}

}  // namespace
}  // namespace vantoro::testing
