#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

#include "native/SpacesRuntime/capcut/CapCutJournalFiles.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/files/Directories.h"
#include "platform/mac/DisplayServices.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// The case a call throws as CapCutRefreshFailure; nothing when it throws nothing
// (another exception fails the test).
template <typename Call>
std::optional<CapCutRefreshFailure::Case> capCutFailureOf(Call&& call) {
    try {
        call();
    } catch (const CapCutRefreshFailure& failure) {
        return failure.value();
    }
    return std::nullopt;
}

inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// CapCut running on the simulated Mac with one window on the main display's first desktop.
struct CapCutWindow {
    CapCutRefreshIdentity identity;
    platform::Rect frame;
    uint64_t space = 0;
};

// A test over the simulated Mac with CapCut and the refresh journal in this test's home.
class CapCutTest : public VantoroTest {
protected:
    static constexpr platform::Rect kFrame{120, 90, 1000, 700};

    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
    }

    CapCutWindow addCapCut(platform::Rect frame = kFrame) {
        return simulatedMac().transact([&](sim::SimState& state) {
            CapCutWindow capCut;
            capCut.identity.pid = SimScenario::addCapCut(state);
            capCut.identity.birth = state.app(capCut.identity.pid)->birth;
            capCut.space = state.mainDisplay()->spaces.front().id;
            capCut.identity.window = SimScenario::addWindow(state, capCut.identity.pid, {capCut.space}, frame);
            capCut.frame = frame;
            return capCut;
        });
    }

    // A capture run by a real process that has ended: it released the owned
    // display of `run` (generation 1) and left the refresh journal of
    // `capCut` for capture `generation` with `phases` ("prepared=1", ...).
    // The refresh id, empty (with a failure recorded) when the child failed.
    std::string runEndedCapture(const std::filesystem::path& run, int64_t generation, const CapCutWindow& capCut,
                                bool originalFullscreen, const std::vector<std::string>& phases) {
        QStringList arguments{QString::fromStdString(run.string()),    QString::number(generation),
                              QString::number(capCut.identity.pid),    QString::number(capCut.identity.birth),
                              QString::number(capCut.identity.window), originalFullscreen ? "1" : "0",
                              QString::number(capCut.frame.x),         QString::number(capCut.frame.y),
                              QString::number(capCut.frame.width),     QString::number(capCut.frame.height)};
        for (const auto& phase : phases) arguments << QString::fromStdString(phase);
        QProcess child;
        child.start(QString::fromStdString(testBinaryDir() + "/tests/doubles/capcut-refresh-child"), arguments);
        const bool ended = child.waitForFinished(60'000);
        const std::string out = child.readAllStandardOutput().toStdString();
        EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            << child.readAllStandardError().toStdString();
        return out.empty() ? std::string() : out.substr(0, out.size() - 1);
    }

    static std::filesystem::path refreshDirectory(const std::string& id) { return CapCutRefreshJournal::root() / id; }

    static void writePrivate(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
};

}  // namespace vantoro::testing
