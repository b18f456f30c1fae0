#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/audio/AudioMuteIdentity.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/LocalAudioGuard.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/SystemClock.h"
#include "tests/app/audio/GuardChildBundle.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/capture/CaptureStartRequests.h"
#include "tests/support/RunTask.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace files = AudioMuteJournalFiles;
using Seconds = std::chrono::duration<double>;

const std::string kReadinessNotProven = "held (readiness not proven)";
const std::string kRestorationNotProven = "held (retired guard did not exit cleanly)";
// Both of the guard's bounds: 3 s to report its mute, 3 s to exit once retired.
constexpr Seconds kBound(3);
// Well before the late guard answers (10 s): only a starved event loop comes near.
constexpr Seconds kWellWithin(8);

// The local audio guard's readiness and restoration bounds, met by the
// application's own guard child played with one fault (GuardChildBundle)
// under the capture's guard. A guard starts on the fixture's virtual clock,
// which waits up to a minute for the real child, however slow; a bound is then
// measured on the system clock, loosely: no earlier than the bound, and well
// before the late guard would answer. On virtual time the test lets the bound
// pass only once the child has muted: a stop order that reaches a child still
// taking the outputs makes it exit unclean, and the parent rightly holds.
class LocalAudioGuardBoundsTest : public CaptureStartTest {
protected:
    void TearDown() override {
        // A deaf guard that a failed case left running would outlive the
        // suite; the SIGTERM it still obeys makes it restore and exit.
        if (fault_ == "deaf") {
            for (const int32_t pid : guardPids()) {
                if (isOwnChild(pid)) ::kill(pid, SIGTERM);
            }
        }
        CaptureStartTest::TearDown();
    }

    // The guard the capture starts next plays `fault`.
    void playGuard(const std::string& fault) {
        const GuardChildBundle bundle(home() / "Guard.app", fault);
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.path().string());
        fault_ = fault;
    }
    static void onRealTime() { platform::Clock::setCurrent(&platform::SystemClock::shared()); }

    LocalAudioGuard& guard() { return capture().localAudio(); }

    // What `work` threw (empty for nothing) and how long it took on the system clock.
    struct Outcome {
        std::string error;
        Seconds took;
    };
    static Outcome timed(const std::function<void()>& work) {
        const double start = platform::SystemClock::shared().uptimeSeconds();
        std::string error;
        try {
            work();
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        return {error, Seconds(platform::SystemClock::shared().uptimeSeconds() - start)};
    }

    // A task left running on the event loop while the test watches the child.
    struct Begun {
        bool ended = false;
        std::string error;
    };
    static QCoro::Task<void> noteEnd(QCoro::Task<void> task, Begun& begun) {
        try {
            co_await std::move(task);
        } catch (const std::exception& failure) {
            begun.error = failure.what();
        }
        begun.ended = true;
    }

    // Every retired guard exited cleanly with its episode closed, within `limit`.
    bool provenRestoredWithin(std::chrono::milliseconds limit) {
        return waitUntil(
            [this] {
                try {
                    guard().requireRestored();
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            limit);
    }

    // The process ids the guards wrote into their episodes.
    static std::vector<int32_t> guardPids() {
        std::vector<int32_t> pids;
        for (const auto& name : files::names(files::root(), 4097)) {
            if (name == ".lock") continue;
            const auto guard = files::read(files::root() / name / "guard.json", 4096);
            pids.push_back(AudioMuteIdentity::fromJson(nlohmann::json::parse(guard)).pid);
        }
        return pids;
    }

private:
    // Still this process's child (reaped or not), so no stranger gets the signal.
    static bool isOwnChild(int32_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto end = line.rfind(')');
        if (end == std::string::npos) return false;
        std::istringstream fields(line.substr(end + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        return parent == ::getpid();
    }

    std::string fault_;
};

TEST_F(LocalAudioGuardBoundsTest, ALateGuardMissesBothBoundsAndIsProvenRestoredOnceItExits) {
    playGuard("late 10000");
    onRealTime();
    const auto begun = timed([this] { runTask(guard().begin()); });
    EXPECT_EQ(begun.error, kReadinessNotProven);
    EXPECT_GE(begun.took, kBound);
    EXPECT_LT(begun.took, kWellWithin);

    // Retired when it failed, the guard is still asleep.
    const auto restored = timed([this] { runTask(guard().awaitRestoration()); });
    EXPECT_EQ(restored.error, kRestorationNotProven);
    EXPECT_GE(restored.took, kBound);
    EXPECT_LT(restored.took, kWellWithin);

    // Awake, it finds its stop order at once and closes its episode untouched.
    EXPECT_TRUE(provenRestoredWithin(std::chrono::seconds(30)));
    EXPECT_EQ(mute(), 0u);
}

TEST_F(LocalAudioGuardBoundsTest, AGuardThatNeverAnswersFailsTheCaptureStartAtTheReadinessBound) {
    playGuard("unheard");
    onRealTime();
    const auto started = timed([this] { EXPECT_EQ(startError(kPhoneRequest), kReadinessNotProven); });
    EXPECT_GE(started.took, kBound);
    EXPECT_LT(started.took, kWellWithin);
    EXPECT_EQ(capture().startEvidence().failureStage(), 2);
    EXPECT_FALSE(capture().streamSlotForTesting().current());

    // Retired, the silent guard heard its stop order and gave the output back.
    runTask(guard().awaitRestoration());
    EXPECT_EQ(mute(), 0u);
    EXPECT_TRUE(failures.empty()) << "a retired guard's exit ends no session";
}

TEST_F(LocalAudioGuardBoundsTest, ARetiredGuardThatNeverExitsFailsTheRestorationBoundAndTheNextStart) {
    playGuard("deaf");
    runTask(guard().begin());
    ASSERT_EQ(mute(), 1u);
    onRealTime();
    guard().retire();
    const auto restored = timed([this] { runTask(guard().awaitRestoration()); });
    EXPECT_EQ(restored.error, kRestorationNotProven);
    EXPECT_GE(restored.took, kBound);
    EXPECT_LT(restored.took, kWellWithin);

    const auto started = timed([this] { EXPECT_EQ(startError(kPhoneRequest), kRestorationNotProven); });
    EXPECT_GE(started.took, kBound);
    EXPECT_LT(started.took, kWellWithin);
    EXPECT_EQ(capture().startEvidence().failureStage(), 2);
    EXPECT_EQ(mute(), 1u) << "the guard that never exited still holds the mute";

    // The owner's SIGTERM still makes it restore and exit.
    const auto pids = guardPids();
    ASSERT_EQ(pids.size(), 1u);
    ASSERT_EQ(::kill(pids[0], SIGTERM), 0);
    EXPECT_TRUE(provenRestoredWithin(std::chrono::seconds(20)));
    EXPECT_EQ(mute(), 0u);
}

TEST_F(LocalAudioGuardBoundsTest, OnVirtualTimeAGuardThatNeverAnswersEndsInTheReadinessFailure) {
    playGuard("unheard");
    const double virtualStart = clock().uptimeSeconds();
    Begun begun;
    auto beginning = noteEnd(guard().begin(), begun);

    // The child's start is an outside wait: however slow, it mutes the Mac
    // before the readiness bound can run out in virtual time.
    ASSERT_TRUE(waitUntil([&] { return mute() == 1u || begun.ended; }, std::chrono::seconds(60)));
    EXPECT_FALSE(begun.ended) << "virtual time ran the readiness bound out before the child had started";

    // Its line sits in a pipe the parent never reads: once the bound passes, the start fails.
    clock().advance(std::chrono::duration_cast<std::chrono::nanoseconds>(kBound));
    ASSERT_TRUE(waitUntil([&] { return begun.ended; }));
    EXPECT_EQ(begun.error, kReadinessNotProven);
    EXPECT_GE(Seconds(clock().uptimeSeconds() - virtualStart), kBound);

    // Retired when it failed, the muted guard hears its stop order, restores
    // and exits cleanly; its exit is awaited on real time.
    EXPECT_TRUE(provenRestoredWithin(std::chrono::seconds(20)));
    EXPECT_EQ(mute(), 0u);
}

}  // namespace
}  // namespace vantoro::testing
