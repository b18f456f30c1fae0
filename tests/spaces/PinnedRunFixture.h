#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/retirements/PinnedIncidents.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/mac/DisplayServices.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {

// Pinned fullscreen runs made the way an incident left them: a real owner
// process armed its private display for a capture of the app "Player" in
// native fullscreen and was killed; the run keeps the owner's "intents.json",
// a navigation journal of that source and a held display teardown written by
// the teardown journal itself. The test's own incident records admit the run
// to one review, and the main bundle can be swapped for one of another
// reader version.
class PinnedRunTest : public SpacesRootTest {
protected:
    enum class Held {
        normalizeUnknown,  // normalize armed, never settled
        splitUnknown,      // normalize confirmed, split armed, never settled
        displayOnly,       // normalize armed, then the source given up for the displays alone
    };
    // Whether the owner was killed or is kept stopped (alive) until the test ends.
    enum class Owner { killed, stopped };

    void SetUp() override {
        SpacesRootTest::SetUp();
        physical_ = platform::DisplayServices::mainDisplayID();
        physicalUUID_ = platform::DisplayServices::uuid(physical_).value();
        simulatedMac().transact([&](sim::SimState& state) {
            desktop_ = SimScenario::spacesOf(state, physical_).front();
            player_ = SimScenario::addApp(state, "Player");
            fullscreen_ = state.addSpace(physical_, sim::SpaceType::fullscreen);
            const auto bounds = state.display(physical_)->bounds;
            window_ = SimScenario::addWindow(state, player_, {fullscreen_}, {0, 0, bounds.width, bounds.height});
            for (auto& window : state.windows) {
                if (window.number == window_) window.fullscreen = true;
            }
            state.activateApp(player_);
            state.setCurrentSpace(physical_, fullscreen_);
            playerBirth_ = state.app(player_)->birth;
        });
    }

    void TearDown() override {
        for (const pid_t owner : stoppedOwners_) {
            ::kill(owner, SIGKILL);
            ::waitpid(owner, nullptr, 0);
        }
        SpacesRootTest::TearDown();
    }

    // A new run left held as `held`, whose teardown's cleanup navigation
    // returns the source or not.
    std::filesystem::path generate(Held held, bool returnsSource, Owner owner = Owner::killed) {
        const auto run = NativeSpaceStorage::newRun();
        const std::string child = testBinaryDir() + "/tests/doubles/session-child";
        const std::vector<std::string> arguments{run.string(),
                                                 "observe-fullscreen-and-stop",
                                                 std::to_string(window_),
                                                 std::to_string(player_),
                                                 std::to_string(playerBirth_),
                                                 std::to_string(fullscreen_)};
        if (owner == Owner::killed) {
            killWhenStopped(child, arguments);
        } else {
            stoppedOwners_.push_back(startUntilStopped(child, arguments));
        }
        const auto record = recordOf(run);
        writeNavigation(run, FullscreenNavigationJournal::kNavigationFile, {confirmedNavigation(record)});
        NativeFullscreenTeardownJournal teardown(run, teardownBinding(record, returnsSource),
                                                 &SpaceWriterLock::acquireForTeardown);
        teardown.arm(TeardownStage::normalize);
        if (held == Held::splitUnknown) {
            teardown.confirm(TeardownStage::normalize, R"({"displays":1})");
            teardown.arm(TeardownStage::split);
        }
        if (held == Held::displayOnly) {
            teardown.relinquishSourceAfterNormalize(NativeFullscreenCleanupNavigation{desktop_, player_, playerBirth_, false});
        }
        teardown.markHeld();
        return run;
    }

    // Stands in records admitting `run` to `review` alone.
    void admit(const std::filesystem::path& run, PinnedIncidents::Review review) {
        const auto record = recordOf(run);
        PinnedFullscreenRun row{record.binding.ownerPID, *record.surface, *record.surfaceUUID, {}};
        for (const char* name : {DurableJournal::kFileName, FullscreenNavigationJournal::kNavigationFile,
                                 NativeFullscreenTeardownJournal::kFileName}) {
            row.pins[name] = ReceiptFiles::hash(readAll(run / name));
        }
        PinnedIncidents records{physicalUUID_, physical_, {}, {}, {}};
        auto& rows = review == PinnedIncidents::Review::normalization ? records.normalization
                     : review == PinnedIncidents::Review::sourceEnded ? records.sourceEnded
                                                                      : records.split;
        rows[run.filename().string()] = row;
        incidents_.reset();
        incidents_.emplace(std::move(records));
    }

    // A copy of this build's bundle whose Info.plist states the reader version
    // as `value` (a property-list element), as the main bundle; answers its
    // manifest's bytes.
    std::string useReaderBundle(const std::string& value) {
        const auto built = std::filesystem::path(testBundle());
        const auto bundle = home() / ("Reader-" + std::to_string(++bundles_) + ".app");
        std::filesystem::create_directories(bundle / "Contents/Resources");
        std::string plist = readAll(built / "Contents/Info.plist");
        const std::string key = "<key>VantoroJournalReaderVersion</key>";
        const auto start = plist.find('<', plist.find(key) + key.size());
        const auto end = plist.find('\n', start);
        plist.replace(start, end - start, value);
        writeFile(bundle / "Contents/Info.plist", plist);
        const std::string manifest = readAll(built / "Contents/Resources/release-source.json");
        writeFile(bundle / "Contents/Resources/release-source.json", manifest);
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());
        return manifest;
    }

    // The fullscreen app leaves full screen: its Space ends and its window
    // goes to the first desktop, which the display shows.
    void endFullscreen() {
        simulatedMac().transact([&](sim::SimState& state) {
            state.setCurrentSpace(physical_, desktop_);
            state.moveWindowToSpace(window_, desktop_);
            for (auto& window : state.windows) {
                if (window.number == window_) window.fullscreen = false;
            }
            for (auto& display : state.displays) {
                std::erase_if(display.spaces, [&](const sim::Space& space) { return space.id == fullscreen_; });
            }
        });
    }

    NativeOwnedDisplayPreparation recordOf(const std::filesystem::path& run) const {
        const std::string bytes = readAll(run / DurableJournal::kFileName);
        const Ledger ledger = Ledger::decode(bytes);
        return *ledger.ownedDisplay;
    }

    const std::string& physicalUUID() const { return physicalUUID_; }
    int32_t player() const { return player_; }

private:
    static FullscreenNavigationRecord confirmedNavigation(const NativeOwnedDisplayPreparation& record) {
        const auto& source = *record.binding.source;
        FullscreenNavigationRecord navigation;
        navigation.id = platform::Uuid::random();
        navigation.window = source.window;
        navigation.space = source.space;
        navigation.display = *record.surface;
        navigation.generation = record.binding.generation;
        navigation.inputEpoch = record.binding.inputEpoch;
        navigation.physical = record.binding.physical;
        navigation.virtualDisplay = *record.surface;
        navigation.captured = *record.surface;
        navigation.before = Snapshot{{Space{source.space, *record.surface, false}}, {{source.window, {source.space}}}};
        navigation.phase = FullscreenNavigationRecord::Phase::confirmed;
        return navigation;
    }

    static NativeFullscreenTeardownBinding teardownBinding(const NativeOwnedDisplayPreparation& record, bool returnsSource) {
        const auto& owned = record.binding;
        NativeFullscreenTeardownBinding binding;
        binding.adapterID = platform::Uuid::random();
        binding.source = *owned.source;
        binding.physical = owned.physical;
        binding.virtualDisplay = *record.surface;
        binding.generation = owned.generation;
        binding.inputEpoch = owned.inputEpoch;
        binding.viewport = Rect{0, 0, static_cast<double>(owned.mode.width), static_cast<double>(owned.mode.height)};
        binding.frame = binding.viewport;
        binding.mode = owned.mode;
        binding.osBuild = owned.osBuild;
        binding.sourceSHA256 = owned.sourceSHA256;
        binding.ownedPreimage = *record.ownedPreimage;
        binding.navigation = NativeFullscreenCleanupNavigation{owned.source->space, owned.source->window.pid,
                                                               owned.source->window.processEpoch, returnsSource};
        return binding;
    }

    uint32_t physical_ = 0;
    std::string physicalUUID_;
    uint64_t desktop_ = 0;
    uint64_t fullscreen_ = 0;
    int32_t player_ = 0;
    uint64_t playerBirth_ = 0;
    uint32_t window_ = 0;
    int bundles_ = 0;
    std::vector<pid_t> stoppedOwners_;
    std::optional<PinnedIncidents::ScopedOverride> incidents_;
};

}  // namespace vantoro::testing
