#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/repair/InstallIdentity.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/app/shell/PairedMac.h"
#include "tests/app/shell/update/OfferedUpdatePolicy.h"
#include "tests/app/shell/update/UpdateVersions.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/AdoptedChildren.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/JsonLines.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<std::string> kReadyHelper{"emit " + std::string(R"({"event":"coordinator-ready"})")};

ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The whole update as it happens on a Mac: the application that presses
// "Update now" is a process of its own, so the installer the update starts
// waits for it to end, replaces the bundle in Applications and starts the
// new one, which is the real program.
class UpdateInstallTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        KeyringSession::shared();
        IdentityStore::remove();
        installed_ = std::make_unique<HelperDouble>(home() / "Applications" / "Vantoro.app", kInstalledVersion);
        installed_->script(kReadyHelper);
        pairing_ = pairMacWithAccessOff(simulatedMac(), site());
        auto defaults = platform::UserDefaults::standard();
        defaults.setBool(DiagnosticPreference::key, false);
        const fs::path authority = home() / "authority.pem";
        std::ofstream(authority) << site().authorityPEM();
        setEnvironment("VANTORO_MAIN_BUNDLE", installed_->bundle().string());
        setEnvironment("VANTORO_TEST_WEBSITE", site().origin());
        setEnvironment("VANTORO_TEST_WEBSITE_AUTHORITY", authority.string());
    }

    void TearDown() override {
        if (const auto started = startedProgram()) {
            ::kill(*started, SIGTERM);
            waitUntil([&] { return gone(*started); }, std::chrono::seconds(30));
            ::kill(*started, SIGKILL);
            // Reaped by the installer, or by this program once the installer is
            // gone: both outlive their parents, and this program adopts them.
            waitUntil(
                [&] {
                    reapEndedChildren();
                    return !fs::exists("/proc/" + std::to_string(*started));
                },
                std::chrono::seconds(30));
        }
        reapEndedChildren();
        IdentityStore::remove();
        WebsiteTest::TearDown();
    }

    // The release's bundle, zipped as the website serves it: the same helper
    // double, and a VantoroMac that is the program this build made.
    std::string releaseArchive() {
        const fs::path release = home() / "release";
        HelperDouble next(release / "Vantoro.app", kOfferedVersion);
        next.script(kReadyHelper);
        const fs::path program = next.bundle() / "Contents/MacOS/VantoroMac";
        fs::create_directories(program.parent_path());
        std::ofstream(program) << "#!/bin/sh\nexec '" << testBundle() << "/Contents/MacOS/VantoroMac' \"$@\"\n";
        fs::permissions(program, fs::perms::owner_all);
        QProcess zip;
        zip.setWorkingDirectory(QString::fromStdString(release.string()));
        zip.start("/usr/bin/zip", {"-qry", "update.zip", "Vantoro.app"});
        EXPECT_TRUE(zip.waitForFinished(60'000) && zip.exitCode() == 0) << zip.readAllStandardError().toStdString();
        return fileBytes(release / "update.zip");
    }

    void offer(const std::string& archive) {
        site().script("/api/update-policy", {200, offeredUpdatePolicy(site().origin(), archive).dump()});
        site().offerUpdateArchive({archive});
    }

    // The installer starts the new program with only the three variables the
    // update gives it and what this file adds: the rest of this test's
    // environment, so the program finds the simulated Mac, the keyring and
    // the website double.
    void handEnvironmentToTheNewProgram() const {
        std::ofstream out(home() / "update-helper.environment");
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            if (variable.rfind("PATH=", 0) && variable.rfind("HOME=", 0) && variable.rfind("TMPDIR=", 0)) {
                out << variable << "\n";
            }
        }
    }

    std::vector<json> updateHelperLog() const { return jsonLines(home() / "update-helper.log"); }
    std::optional<pid_t> startedProgram() const {
        for (const auto& line : updateHelperLog()) {
            if (line.contains("started")) return line.at("started").get<pid_t>();
        }
        return std::nullopt;
    }
    static bool gone(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!stat || !std::getline(stat, line)) return true;
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    }

    std::unique_ptr<HelperDouble> installed_;
    HostConfiguration pairing_;
};

TEST_F(UpdateInstallTest, TheInstalledReleaseStartsInPlaceOfTheOldOneAndResumesAccess) {
    const std::string archive = releaseArchive();
    offer(archive);
    handEnvironmentToTheNewProgram();
    const ino_t oldBundle = inodeOf(installed_->bundle());

    QProcess owner;
    owner.start(QString::fromStdString(testBinaryDir() + "/tests/doubles/update-now-child"));
    ASSERT_TRUE(owner.waitForStarted());
    ASSERT_TRUE(owner.waitForFinished(180'000));
    ASSERT_EQ(owner.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(owner.exitCode(), 0) << "the update ends the application through its quit path: "
                                   << owner.readAllStandardError().toStdString();

    ASSERT_TRUE(waitUntil([&] { return startedProgram().has_value(); }, std::chrono::seconds(60)))
        << updateHelperLog().size();
    const fs::path bundle = installed_->bundle();
    EXPECT_NE(inodeOf(bundle), oldBundle) << "the release is a new directory, not the old one rewritten";
    EXPECT_NE(fileBytes(bundle / "Contents/Info.plist").find(kOfferedVersion), std::string::npos);

    // The new program is the one that finds the handover: it turns access
    // back on by itself, which starts the new bundle's helper (the old
    // bundle's log went with the old bundle).
    ASSERT_TRUE(waitUntil([&] {
        const auto defaults = platform::UserDefaults::standard();
        return !defaults.doubleForKey(InstallIdentity::handoverKey) && !defaults.boolForKey(InstallIdentity::resumeAccessKey);
    })) << "the handover is used once";
    ASSERT_TRUE(waitUntil([&] { return installed_->launches() == 1; }, std::chrono::seconds(60)))
        << "the started release did not turn access on";
    EXPECT_EQ(AccessIntentPreference::remembered(pairing_, platform::UserDefaults::standard()), true);
}

}  // namespace
}  // namespace vantoro::testing
