#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/fullscreen/NativeFullscreenTeardown.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/files/Directories.h"
#include "tests/app/PrivateDisplayFullscreen.h"

using namespace vantoro;
using Teardown = NativeFullscreenTeardown;
using Stage = NativeFullscreenTeardownJournal::Stage;
using Outcome = NativeFullscreenTeardownLedger::Outcome;
using vantoro::testing::runTask;

namespace {

constexpr Rect kOriginal{0, 0, 1512, 982};

// Player's window was in native full screen on display 1; the capture adapted
// display 1 into a mirror of the private display, where the app's Space now
// lives. The teardown runs as the capture stop drives it: over the desktop
// adapter's native restore phases through the preimage authority, with the
// run's real teardown journal.
class TeardownOnPrivateDisplayTest : public vantoro::testing::PrivateDisplayFullscreenTest {
protected:
    void SetUp() override {
        PrivateDisplayFullscreenTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        adapter->protectNativeFullscreenOwnership();
        ASSERT_TRUE(adapt(1280, 832, 1));
        enterFullScreenOn(adapter->displayID());
        run = NativeSpaceStorage::newRun();
        authority.bytes = *adapter->nativeFullscreenOwnedPreimageData();
        journal = std::make_unique<NativeFullscreenTeardownJournal>(run, binding(), &SpaceWriterLock::acquireForTeardown);
    }

    NativeFullscreenTeardownBinding binding() const {
        NativeFullscreenTeardownBinding b;
        b.adapterID = original().adapterID;
        b.source = source();
        b.physical = 1;
        b.virtualDisplay = adapter->displayID();
        b.generation = 1;
        b.frame = kOriginal;
        b.viewport = kOriginal;
        b.mode = NativeFullscreenOriginalMode{1512, 982, 1512, 982, 5};
        b.osBuild = "24F74";
        b.sourceSHA256 = std::string(64, 'c');
        b.ownedPreimage = authority.bytes;
        b.navigation = NativeFullscreenCleanupNavigation{space, player, birth, true};
        return b;
    }

    NativeFullscreenOriginalState original() const {
        return NativeFullscreenOriginalState{source(), kOriginal, kOriginal, adapterID};
    }

    // The adapter's readiness in the phase it is in.
    bool adapterReady() const {
        switch (adapter->nativeRestorePhase()) {
            case 1: return adapter->nativeRestoreGeometryReady();
            case 3: return adapter->nativePhysicalRestoreReady();
            case 4: return adapter->nativeReleasedRestoreReady();
            default: return false;
        }
    }

    std::string livePreimage() const { return adapter->nativeFullscreenOwnedPreimageData().value_or(""); }

    void require(bool done, const char* what) {
        if (!done) throw std::runtime_error(std::string(what) + " was refused");
    }

    // An observation of the source once the adapter reports `ready`, none before.
    std::optional<NativeFullscreenObservation> observedOnce(bool ready) const {
        if (!ready) return std::nullopt;
        return observe();
    }

    Teardown::Steps steps() {
        Teardown::Steps s;
        s.valid = [this] {
            return authority.validate(adapter->nativeRestorePhase(), adapter->nativeFullscreenOwnedPreimageData(),
                                      adapterReady());
        };
        s.normalize = [this] {
            authority.issue(1);
            require(adapter->normalizeNativeRestoreGeometry(), "normalize");
        };
        s.normalized = [this] { return observedOnce(adapter->nativeRestoreGeometryReady()); };
        s.normalizedConfirmed = [this] {
            require(adapter->confirmNativeRestoreGeometry(), "the geometry confirmation");
            authority.confirmed(1, livePreimage(), adapter->nativeFullscreenOwnedPreimageMatches());
        };
        s.split = [this] {
            authority.issue(3);
            require(adapter->restorePhysicalKeepingNativeSurface(), "split");
        };
        s.splitReady = [this] { return observedOnce(adapter->nativePhysicalRestoreReady()); };
        s.splitConfirmed = [this] {
            require(adapter->confirmNativePhysicalRestore(), "the split confirmation");
            authority.confirmed(3, livePreimage(), adapter->nativeFullscreenOwnedPreimageMatches());
        };
        s.release = [this] {
            authority.issue(4);
            require(adapter->releaseNativeRestoreSurface(), "release");
        };
        // The adapter keeps no owned preimage after the release: the physical
        // display's own, alone and released-ready, is the proof.
        s.releasedReady = [this] {
            const bool ready = adapter->nativeReleasedRestoreReady() && !livePreimage().empty();
            if (ready && authority.issued == 4) authority.confirmed(4, livePreimage(), true);
            return ready;
        };
        s.preimage = [this] { return livePreimage(); };
        s.restoreSource = [this]() -> QCoro::Task<void> {
            ++restores;
            simulatedMac().transact([&](sim::SimState& state) { state.setCurrentSpace(1, space); });
            co_return;
        };
        s.final = [this] { return std::optional(observe()); };
        s.relinquishAfterNormalizationFailure = [] { return false; };
        s.liveRoute = [] { return Teardown::Route{true, true}; };
        s.pause = [] { return pause(); };
        return s;
    }

    void runTeardown() { runTask(teardown.run(original(), journal.get(), {true, std::nullopt}, steps())); }

    std::optional<Teardown::Failure> failure() {
        try {
            runTeardown();
        } catch (const Teardown::Failure& failure) {
            return failure;
        }
        ADD_FAILURE() << "the teardown did not fail";
        return std::nullopt;
    }

    NativeFullscreenTeardownLedger onDisk() const {
        const auto bytes = NativeFullscreenTeardownJournal::read(run / NativeFullscreenTeardownJournal::kFileName);
        if (!bytes) throw std::runtime_error("no teardown journal");
        return NativeFullscreenTeardownJournal::decode(*bytes);
    }

    platform::Uuid adapterID = platform::Uuid::random();
    Teardown::PreimageAuthority authority;
    std::filesystem::path run;
    std::unique_ptr<NativeFullscreenTeardownJournal> journal;
    Teardown teardown;
    int restores = 0;
};

}  // namespace

TEST_F(TeardownOnPrivateDisplayTest, TheDisplaysComeDownInJournaledStagesAndTheAppIsBackWhereItWas) {
    ASSERT_EQ(observe().viewport, (Rect{0, 0, 1280, 832}));
    runTeardown();

    EXPECT_EQ(teardown.phase(), Teardown::Phase::verified);
    const auto ledger = onDisk();
    EXPECT_TRUE(ledger.verified);
    EXPECT_FALSE(ledger.held);
    EXPECT_TRUE(ledger.hasEntries(
        {{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::confirmed}, {Stage::release, Outcome::confirmed}}));
    EXPECT_FALSE(journal->holdsLock());
    ASSERT_TRUE(teardown.finalVerification());
    EXPECT_TRUE(teardown.finalVerification()->exactOriginalFrameVerified);
    EXPECT_EQ(restores, 1);

    adapter->finishNativeRestore();
    EXPECT_EQ(adapter->nativeRestorePhase(), 5);
    const auto state = simulatedMac().read();
    EXPECT_EQ(state.displays.size(), 1u);
    EXPECT_EQ(state.window(window)->frame, kDisplay);
    EXPECT_TRUE(state.window(window)->fullscreen);
    EXPECT_EQ(state.display(1)->currentSpace, space);
    EXPECT_EQ(observe(), (NativeFullscreenObservation{source(), kOriginal, kOriginal, true, false}));

    // The teardown ran once; a second run is refused before any step.
    int called = 0;
    Teardown::Steps counting = steps();
    counting.valid = [&] { return ++called > 0; };
    counting.liveRoute = [&]() -> std::optional<Teardown::Route> {
        ++called;
        return std::nullopt;
    };
    try {
        runTask(teardown.run(original(), nullptr, {true, std::nullopt}, counting));
        ADD_FAILURE() << "the second run was not refused";
    } catch (const MacError& error) {
        EXPECT_EQ(error.text(), Teardown::kHeld);
    }
    EXPECT_EQ(called, 0);
}

TEST_F(TeardownOnPrivateDisplayTest, ASplitThatLeavesTheMirrorHoldsWithTheSplitUnknown) {
    // The display configuration reports success and changes nothing.
    simulatedMac().transact([](sim::SimState& state) {
        vantoro::testing::SimScenario::addFault(state, "completeDisplayConfiguration", sim::FaultEffect::returnValue, 0);
    });
    const auto held = failure();
    ASSERT_TRUE(held);
    EXPECT_EQ(std::string(held->what()),
              "Fullscreen cleanup held at split: Remote video is stopped. Display cleanup is held; reconnect is blocked. "
              "Cleanup state and recovery records were kept. No display or desktop effect was replayed.");
    EXPECT_EQ(teardown.phase(), Teardown::Phase::held);
    const auto ledger = onDisk();
    EXPECT_TRUE(ledger.held);
    EXPECT_FALSE(ledger.verified);
    EXPECT_TRUE(ledger.hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}));
    EXPECT_FALSE(journal->holdsLock());
    EXPECT_EQ(simulatedMac().read().display(1)->mirrorOf, adapter->displayID()) << "nothing was replayed";
}

TEST_F(TeardownOnPrivateDisplayTest, TimePastTwelveSecondsHoldsAtTheNextCheck) {
    Teardown::Steps late = steps();
    const auto release = late.release;
    late.release = [this, release] {
        release();
        clock().advance(std::chrono::seconds(12));
    };
    std::optional<Teardown::Failure> held;
    try {
        runTask(teardown.run(original(), journal.get(), {true, std::nullopt}, late));
    } catch (const Teardown::Failure& failure) {
        held = failure;
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(held->stage(), "release");
    EXPECT_EQ(held->detail(), Teardown::kDeadlineExpired);
    EXPECT_TRUE(onDisk().hasEntries(
        {{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::confirmed}, {Stage::release, Outcome::unknown}}));
}
