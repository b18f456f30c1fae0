#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/tasks/PauseEndHooks.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"

namespace vantoro::testing {

// A fullscreen capture's run whose display teardown was held, written by the
// real writers: the run's intent journal (no effect recorded), the forward
// navigation of Player's fullscreen window to the private display 9, and the
// teardown journal armed and confirmed stage by stage, then held. The
// simulated Mac shows the scenario of FullscreenSourceScenario on display 1,
// which is in its recorded mode, with Notes' window on the first desktop.
class HeldTeardownScenario : public SpacesRootTest {
protected:
    using Teardown = NativeFullscreenTeardownJournal;
    using Stage = NativeFullscreenTeardownJournal::Stage;

    enum class Held {
        releaseUnknown,    // normalize and split confirmed, release armed
        releaseConfirmed,  // all three stages confirmed
    };

    static constexpr uint32_t kPrivateDisplay = 9;

    void SetUp() override {
        SpacesRootTest::SetUp();
        s = simulatedMac().transact([](sim::SimState& state) {
            FullscreenSourceScenario scenario = FullscreenSourceScenario::build(state);
            const int32_t notes = SimScenario::addApp(state, "Notes");
            SimScenario::addWindow(state, notes, {scenario.desktop}, {100, 100, 500, 400});
            state.activateApp(scenario.player);
            return scenario;
        });
    }

    NativeFullscreenTeardownBinding binding() const {
        NativeFullscreenTeardownBinding b;
        b.adapterID = platform::Uuid::random();
        b.source = s.source();
        b.physical = 1;
        b.virtualDisplay = kPrivateDisplay;
        b.generation = 4;
        b.inputEpoch = 2;
        b.viewport = Rect{0, 0, 1512, 982};
        b.frame = b.viewport;
        b.mode = NativeFullscreenOriginalMode{1512, 982, 3024, 1964, 1};
        b.osBuild = NativeQualifiedStickyProvider::currentHost().osBuild;
        b.sourceSHA256 = std::string(64, 'c');
        b.ownedPreimage = R"({"states":[]})";
        b.navigation = NativeFullscreenCleanupNavigation{s.space, s.player, s.birth, true};
        return b;
    }

    FullscreenNavigationRecord forwardNavigation() const {
        FullscreenNavigationRecord record;
        record.id = platform::Uuid::random();
        record.window = s.source().window;
        record.space = s.space;
        record.display = kPrivateDisplay;
        record.generation = 4;
        record.inputEpoch = 2;
        record.physical = 1;
        record.virtualDisplay = kPrivateDisplay;
        record.captured = kPrivateDisplay;
        record.before = Snapshot{{Space{s.space, kPrivateDisplay, false}}, {{s.source().window, {s.space}}}};
        record.phase = FullscreenNavigationRecord::Phase::confirmed;
        return record;
    }

    // The one confirmed return of the source to display 1 at capture stop.
    FullscreenNavigationRecord confirmedReturn() const {
        FullscreenNavigationRecord record = forwardNavigation();
        record.id = platform::Uuid::random();
        record.display = 1;
        record.physical = 1;
        record.before = Snapshot{{Space{s.space, 1, false}}, {{s.source().window, {s.space}}}};
        return record;
    }

    enum class Effects {
        none,
        frameIntent,  // the run prepared a frame change before its teardown
    };

    std::filesystem::path heldRun(Held held, Effects effects = Effects::none) {
        const auto run = NativeSpaceStorage::newRun();
        {
            DurableJournal journal(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
            if (effects == Effects::frameIntent) {
                journal.prepareFrame(Window{77, 500, 9}, s.desktop, Rect{0, 0, 100, 100}, Rect{10, 10, 100, 100});
            }
        }
        writeNavigation(run, FullscreenNavigationJournal::kNavigationFile, {forwardNavigation()});
        Teardown teardown(run, binding(), &SpaceWriterLock::acquireForTeardown);
        for (const Stage stage : {Stage::normalize, Stage::split, Stage::release}) {
            teardown.arm(stage);
            if (stage == Stage::release && held == Held::releaseUnknown) break;
            teardown.confirm(stage, R"({"displays":1})");
        }
        teardown.markHeld();
        return run;
    }

    static std::string journalPin(const std::filesystem::path& run) {
        return Teardown::digest(readAll(run / Teardown::kFileName));
    }
    static std::string reviewerPin() { return NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256; }
    static std::string sourcePin() { return std::string(64, 'c'); }

    // Display 1 of the simulated Mac, to change in place.
    static sim::Display& physical(sim::SimState& state) {
        for (auto& display : state.displays) {
            if (display.id == 1) return display;
        }
        throw std::runtime_error("display 1 is not there");
    }

    void endSource() {
        simulatedMac().transact([&](sim::SimState& state) { state.endProcess(s.player); });
    }
    void change(const std::function<void(sim::SimState&)>& apply) { simulatedMac().transact(apply); }
    // When the `which`-th pause of the platform clock (from 1) ends, `apply`
    // changes the simulated Mac before the paused task looks again.
    void atPause(int which, std::function<void(sim::SimState&)> apply) {
        // The hooks may be run from copies, so the count lives outside them.
        auto seen = std::make_shared<int>(0);
        hooks_.push_back(platform::PauseEndHooks::add([this, which, apply = std::move(apply), seen] {
            if (++*seen == which) simulatedMac().transact(apply);
        }));
    }
    // `hook` runs whenever a pause of the platform clock ends.
    void everyPause(std::function<void()> hook) { hooks_.push_back(platform::PauseEndHooks::add(std::move(hook))); }
    // From the `which`-th pause on, each call of the simulated `operation` takes `seconds`.
    void slowFromPause(int which, const std::string& operation, double seconds) {
        atPause(which, [operation, seconds](sim::SimState& state) { state.latency[operation] = seconds; });
    }

    void TearDown() override {
        for (const uint64_t hook : hooks_) platform::PauseEndHooks::remove(hook);
        SpacesRootTest::TearDown();
    }

    FullscreenSourceScenario s;

private:
    std::vector<uint64_t> hooks_;
};

}  // namespace vantoro::testing
