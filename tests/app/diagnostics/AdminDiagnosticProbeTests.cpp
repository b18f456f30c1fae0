#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/AdminDiagnosticProbe.h"
#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/Directories.h"
#include "platform/files/DurableFile.h"
#include "tests/app/pairing/KeychainTest.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
namespace AdminProbe = AdminDiagnosticProbe;
using nlohmann::ordered_json;
using Case = AdminProbe::Failure::Case;

constexpr const char* kId = "0F6E1C57-5A0B-4C1E-9A51-7D3C2B1A0E99";
constexpr const char* kRefusal =
    "Diagnostic test refused or outcome unknown. Any intent is retained. Reconcile before another test; no delivery is "
    "confirmed.\n";

// Every file under `root` with its bytes, so a run that must change nothing can be compared whole.
std::map<std::string, std::string> contents(const fs::path& root) {
    std::map<std::string, std::string> found;
    if (!fs::exists(root)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        found[name] = entry.is_regular_file() ? fileBytes(entry.path()) : "<directory>";
    }
    return found;
}

std::string started() { return std::string("probe-") + kId + "/started-" + kId + ".json"; }
std::string accepted() { return std::string("probe-") + kId + "/accepted-" + kId + ".json"; }

class AdminDiagnosticProbeTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        pairing_.Endpoint = MacPairingRequest::defaultWebsite;
        pairing_.DeviceID = "device-7";
    }

    fs::path root() const { return home() / "probe-root"; }

    // The probe with a website that answers `reply` and records what it was sent.
    bool perform(const ordered_json& reply) {
        return AdminProbe::perform(kId, "0.1.119", 1'700'000'000'123, pairing_, root(),
                                   [this, reply](const HostConfiguration& pairing, const ordered_json& body) {
                                       EXPECT_EQ(pairing, pairing_);
                                       sent_.push_back(body);
                                       return reply;
                                   });
    }

    Case failureOf(const ordered_json& reply) {
        try {
            perform(reply);
        } catch (const AdminProbe::Failure& failure) {
            return failure.failureCase();
        }
        ADD_FAILURE() << "the probe did not fail for " << reply.dump();
        return Case::refused;
    }

    HostConfiguration pairing_;
    std::vector<ordered_json> sent_;
};

TEST_F(AdminDiagnosticProbeTest, OnlyTheOptionAndOneCanonicalIdentifierAreAccepted) {
    EXPECT_EQ(AdminProbe::parse({"VantoroMac", AdminProbe::option, kId}), kId);
    const std::vector<std::vector<std::string>> refused{
        {"VantoroMac", AdminProbe::option},
        {"VantoroMac", AdminProbe::option, kId, "extra"},
        {"VantoroMac", kId, AdminProbe::option},
        {"VantoroMac", AdminProbe::option, "0f6e1c57-5a0b-4c1e-9a51-7d3c2b1a0e99"},
        {"VantoroMac", AdminProbe::option, "not-a-uuid"},
    };
    for (const auto& arguments : refused) {
        try {
            AdminProbe::parse(arguments);
            ADD_FAILURE() << arguments.size() << " arguments were accepted";
        } catch (const AdminProbe::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), Case::refused);
        }
    }
}

TEST_F(AdminDiagnosticProbeTest, TheIntentPrecedesTheSendAndTheAcceptanceFollowsIt) {
    EXPECT_TRUE(perform({{"accepted", true}, {"duplicate", true}}));

    ASSERT_EQ(sent_.size(), 1u);
    const RemoteDiagnosticIncident report{kId, "capture", 1'700'000'000'123, "0.1.119", {{"stage", 900}, {"code", 1}}};
    EXPECT_EQ(RemoteDiagnosticOutbox::encoded(sent_[0]), RemoteDiagnosticOutbox::encoded(report.body()));
    const auto files = contents(root());
    const nlohmann::json intent{{"report", report.body()}, {"deviceSHA256", platform::Sha256::hex(std::string("device-7"))}};
    EXPECT_EQ(files.at(started()), RemoteDiagnosticOutbox::encoded(intent));
    EXPECT_EQ(files.at(accepted()), R"({"accepted":true,"duplicate":true})");
    EXPECT_EQ(fs::status(root() / (std::string("probe-") + kId)).permissions(), fs::perms::owner_all);
}

TEST_F(AdminDiagnosticProbeTest, AReplyThatIsNoPlainAcceptanceLeavesOnlyTheIntent) {
    const std::vector<ordered_json> replies{
        {{"accepted", true}},
        {{"accepted", false}, {"duplicate", false}},
        {{"accepted", "true"}, {"duplicate", false}},
        {{"accepted", true}, {"duplicate", 0}},
        ordered_json::array(),
    };
    for (const auto& reply : replies) {
        fs::remove_all(root());
        EXPECT_EQ(failureOf(reply), Case::refused);
        const auto files = contents(root());
        EXPECT_TRUE(files.count(started())) << reply.dump();
        EXPECT_FALSE(files.count(accepted())) << reply.dump();
    }
}

TEST_F(AdminDiagnosticProbeTest, AnIdentifierClaimedOnceIsNeverSentAgain) {
    EXPECT_THROW(AdminProbe::perform(kId, "0.1.119", 1, pairing_, root(),
                                     [](const HostConfiguration&, const ordered_json&) -> ordered_json {
                                         throw std::runtime_error("no answer");
                                     }),
                 std::runtime_error);
    const auto afterLostReply = contents(root());
    EXPECT_TRUE(afterLostReply.count(started()));

    EXPECT_EQ(failureOf({{"accepted", true}, {"duplicate", false}}), Case::held);
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(contents(root()), afterLostReply);
}

TEST_F(AdminDiagnosticProbeTest, APairingOfAnotherWebsiteOrWithoutDeviceMakesNothing) {
    for (const auto& [endpoint, device] : {std::pair<std::string, std::string>{"https://example.com", "device-7"},
                                           {std::string(MacPairingRequest::defaultWebsite) + "/", "device-7"},
                                           {MacPairingRequest::defaultWebsite, ""}}) {
        pairing_.Endpoint = endpoint;
        pairing_.DeviceID = device;
        EXPECT_EQ(failureOf({{"accepted", true}, {"duplicate", false}}), Case::refused) << endpoint;
        EXPECT_FALSE(fs::exists(root())) << endpoint;
    }
    EXPECT_TRUE(sent_.empty());
}

// The mode as the real program, paired with the website double, which the
// build with its tests lets stand in for the built-in website.
class AdminDiagnosticProbeModeTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        KeyringSession::shared();
        removeApplicationItems();
        IdentityStore::save(pairWithWebsite(site()));
        const fs::path authority = home() / "authority.pem";
        std::ofstream(authority) << site().authorityPEM();
        setEnvironment("VANTORO_TEST_WEBSITE", site().origin());
        setEnvironment("VANTORO_TEST_WEBSITE_AUTHORITY", authority.string());
    }

    void TearDown() override {
        removeApplicationItems();
        WebsiteTest::TearDown();
    }

    static fs::path root() { return platform::Directories::applicationSupport() / AdminProbe::rootName; }
    static ProgramRun probe() { return runProgram({AdminProbe::option, kId}); }
};

TEST_F(AdminDiagnosticProbeModeTest, TheWebsiteAcceptsOneReportPerIdentifier) {
    const ProgramRun first = probe();
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "{\"accepted\":true,\"duplicate\":false,\"deliveryConfirmed\":false}\n");
    const auto files = contents(root());
    EXPECT_TRUE(files.count(started()));
    EXPECT_TRUE(files.count(accepted()));
    ASSERT_EQ(site().acceptedReports(), std::vector<std::string>{kId});
    EXPECT_EQ(site().diagnosticPosts().at(0).value("type", ""), "capture");

    const ProgramRun again = probe();
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, kRefusal);
    EXPECT_TRUE(again.out.empty()) << again.out;
    EXPECT_EQ(contents(root()), files);
    EXPECT_EQ(site().diagnosticPosts().size(), 1u);
}

TEST_F(AdminDiagnosticProbeModeTest, AProbeKilledAwaitingTheReplyLeavesItsIntentAndBlocksTheIdentifier) {
    site().script(AdminProbe::diagnosticsPath, {.status = 200, .body = R"({"accepted":true,"duplicate":false})", .hold = true});
    QProcess child;
    child.start(QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"), {AdminProbe::option, kId});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(waitUntil([&] { return site().requestCount(AdminProbe::diagnosticsPath) == 1; }, std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10'000));
    site().releaseHeldReplies();

    const auto files = contents(root());
    // The claimed directory, its intent, and the staging folder the intent was
    // written in before it was moved into place, left empty.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at(platform::DurableFile::kStagingName), "<directory>");
    EXPECT_TRUE(files.count(started()));

    const ProgramRun rerun = probe();
    EXPECT_EQ(rerun.exitCode, 1);
    EXPECT_EQ(rerun.err, kRefusal);
    EXPECT_EQ(contents(root()), files);
}

TEST_F(AdminDiagnosticProbeModeTest, WithoutASavedPairingNothingIsMade) {
    removeApplicationItems();
    const ProgramRun run = probe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, kRefusal);
    EXPECT_FALSE(fs::exists(root()));
    EXPECT_EQ(site().requestCount(AdminProbe::diagnosticsPath), 0u);
}

}  // namespace
}  // namespace vantoro::testing
