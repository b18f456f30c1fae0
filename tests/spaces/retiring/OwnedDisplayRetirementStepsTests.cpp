#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/Command.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeOwnedDisplayObservedRetirementSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/files/FileDescriptor.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Retirement = NativeOwnedDisplayObservedRetirement;
using Case = JournalError::Case;

const std::string kOwner = testBinaryDir() + "/tests/doubles/session-child";

// A run whose owner (a real child process) created its private display,
// recorded it armed and observed, and was killed there; the main bundle can be
// pointed at a reviewer's bundle of another version.
class OwnedDisplayRetirementStepsTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
        killWhenStopped(kOwner, {run_.string(), "observe-and-stop"});
        physical_ = platform::DisplayServices::mainDisplayID();
        physicalUUID_ = platform::DisplayServices::uuid(physical_).value();
    }

    const std::filesystem::path& run() const { return run_; }
    const std::string& physicalUUID() const { return physicalUUID_; }
    std::string ledger() const { return readAll(run_ / DurableJournal::kFileName); }
    NativeOwnedDisplayPreparation record() const { return *Ledger::decode(ledger()).ownedDisplay; }

    // A copy of this build's bundle whose manifest names `version`, as the
    // main bundle; answers the manifest's bytes.
    std::string useReviewerBundle(const std::string& version) {
        const auto bundle = home() / ("Reviewer-" + version + ".app");
        std::filesystem::create_directories(bundle / "Contents/Resources");
        std::filesystem::copy_file(std::filesystem::path(testBundle()) / "Contents/Info.plist", bundle / "Contents/Info.plist");
        auto manifest =
            nlohmann::json::parse(readAll(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json"));
        manifest["version"] = version;
        const std::string bytes = manifest.dump();
        writeFile(bundle / "Contents/Resources/release-source.json", bytes);
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());
        return bytes;
    }

    Retirement::Inspection inspect(const std::filesystem::path& directory) {
        return Retirement::Inspection::fromJson(nlohmann::json::parse(runTask(Retirement::inspect(directory, physicalUUID_))));
    }
    void retire(const Retirement::Inspection& pins, const std::string& manifest) {
        runTask(Retirement::retire(run_, pins.ledgerSHA256, pins.metadataSHA256, pins.observationSHA256, physicalUUID_,
                                   ReceiptFiles::hash(manifest), manifest));
    }
    Case refusalOf(const std::function<void()>& action) const {
        const Case refusal = journalErrorOf(action);
        EXPECT_FALSE(std::filesystem::exists(run_ / Retirement::kReceiptName));
        return refusal;
    }

private:
    std::filesystem::path run_;
    uint32_t physical_ = 0;
    std::string physicalUUID_;
};

TEST_F(OwnedDisplayRetirementStepsTest, AKilledOwnersDisplayIsRetiredFromThreeEqualSamples) {
    const auto recorded = record();
    ASSERT_TRUE(recorded.dispatchArmed && recorded.surface && recorded.surfaceUUID && recorded.ownedPreimage);
    const uint32_t physical = recorded.binding.physical;
    const auto mode = platform::DisplayServices::currentMode(physical).value();
    EXPECT_EQ((NativeFullscreenOriginalMode{mode.pointWidth, mode.pointHeight, mode.pixelWidth, mode.pixelHeight, mode.modeID}),
              recorded.binding.mode);
    EXPECT_EQ(platform::DisplayServices::mainDisplayID(), physical);
    EXPECT_EQ(platform::DisplayServices::mirrorsDisplay(physical), 0u);
    EXPECT_FALSE(platform::DisplayServices::isOnline(*recorded.surface));

    const auto pins = inspect(run());
    EXPECT_EQ(pins.ledgerSHA256, ReceiptFiles::hash(ledger()));
    EXPECT_EQ(pins.preparation, recorded);
    EXPECT_EQ(pins.observationSHA256, Retirement::observationHash(pins.observation));
    EXPECT_EQ(pins.observation.physical.uuid, physicalUUID());

    // This build's own manifest (0.1.119) admits neither outcome.
    const std::string built = readAll(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json");
    EXPECT_EQ(refusalOf([&] { retire(pins, built); }), Case::invalidProof);

    const std::string manifest = useReviewerBundle("0.1.88");
    EXPECT_EQ(refusalOf([&] { retire(pins, manifest + " "); }), Case::invalidProof) << "not the build's own manifest";
    retire(pins, manifest);
    const std::string receiptBytes = readAll(run() / Retirement::kReceiptName);
    const auto receipt = nlohmann::json::parse(receiptBytes);
    EXPECT_EQ(receipt.size(), 17u);
    EXPECT_EQ(receipt.at("minimumReader"), 101);
    EXPECT_EQ(receipt.at("disposition"), "observed-physical-restored-owner-retired-display-authority-ended");
    EXPECT_EQ(receipt.at("reviewerPID"), ::getpid());
    EXPECT_EQ(receiptBytes, ReceiptFiles::encode(platform::JsonFields::OrderedJson::parse(receiptBytes))) << "canonical";
    EXPECT_TRUE(Retirement::completed(run(), ledger()));

    DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_TRUE(RunRetirementReceipts::check().retired(run(), journal.persisted()));
    EXPECT_EQ(journalErrorOf([&] { journal.cancelUnarmedOwnedDisplay(recorded.binding.id); }), Case::recoveryOnly);
    EXPECT_EQ(journalErrorOf([&] { retire(pins, manifest); }), Case::invalidProof) << "already retired";

    auto extra = platform::JsonFields::OrderedJson::parse(receiptBytes);
    extra["note"] = "x";
    std::filesystem::remove(run() / Retirement::kReceiptName);
    writeFile(run() / Retirement::kReceiptName, ReceiptFiles::encode(extra));
    EXPECT_EQ(journalErrorOf([&] { Retirement::completed(run(), ledger()); }), Case::invalidProof);
}

// A real process the single-instance check must see: a link to sleep named
// like the transport helper, or a lock holder.
class RunningProcess {
public:
    RunningProcess(const QString& program, const QStringList& arguments) {
        process_.start(program, arguments);
        process_.waitForStarted();
    }
    // The lock holder's command outlives it, and this program adopts it:
    // ended first, and reaped once the holder is gone.
    ~RunningProcess() {
        const auto pid = static_cast<pid_t>(process_.processId());
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        std::vector<pid_t> started;
        for (pid_t child = 0; children >> child;) started.push_back(child);
        for (const pid_t child : started) ::kill(child, SIGKILL);
        process_.kill();
        process_.waitForFinished();
        for (const pid_t child : started) ::waitpid(child, nullptr, 0);
    }
    // Waits for its first line of output.
    bool said() { return process_.waitForReadyRead(10'000); }

private:
    QProcess process_;
};

TEST_F(OwnedDisplayRetirementStepsTest, TheLocksRefuseOtherHoldersAndRunsOutsideTheRoot) {
    const auto helper = home() / "mac-transport";
    std::filesystem::create_symlink("/bin/sleep", helper);
    {
        RunningProcess transport(QString::fromStdString(helper.string()), {"60"});
        EXPECT_EQ(refusalOf([&] { inspect(run()); }), Case::unresolved);
    }
    {
        const auto lockFile = QString::fromStdString((run() / ".writer-lock").string());
        RunningProcess holder("/usr/bin/flock", {"-x", lockFile, "-c", "echo locked; exec sleep 60"});
        ASSERT_TRUE(holder.said());
        EXPECT_EQ(refusalOf([&] { inspect(run()); }), Case::unresolved);
    }
    const auto copy = home() / "elsewhere" / run().filename();
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy(run(), copy);
    EXPECT_EQ(journalErrorOf([&] { inspect(copy); }), Case::invalidProof);
    std::filesystem::remove(run() / ".writer-lock");
    EXPECT_EQ(refusalOf([&] { inspect(run()); }), Case::unsafeStorage) << "the run's lock is never created";
}

TEST_F(OwnedDisplayRetirementStepsTest, InputOrAChangeDuringTheSamplesRetiresNothing) {
    const auto pins = inspect(run());
    const std::string manifest = useReviewerBundle("0.1.89");
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate,
                              {{{"command", "postInputEvent"}, {"type", 10}, {"pid", ::getpid()}}});
    });
    EXPECT_EQ(refusalOf([&] { retire(pins, manifest); }), Case::invalidProof) << "a key press";

    auto stale = pins;
    stale.observationSHA256 = std::string(64, '0');
    EXPECT_EQ(refusalOf([&] { retire(stale, manifest); }), Case::invalidProof) << "another observation";
    stale = pins;
    stale.metadataSHA256 = std::string(64, '0');
    EXPECT_EQ(refusalOf([&] { retire(stale, manifest); }), Case::invalidProof) << "other files";
    retire(pins, manifest);
    EXPECT_TRUE(Retirement::completed(run(), ledger()));
}

}  // namespace
