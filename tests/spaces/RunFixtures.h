#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/ledger/FullscreenNavigationLedger.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "platform/files/Directories.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"

namespace vantoro::testing {

// The fullscreen source of the fixtures: window 51 of pid 800 alone on its
// fullscreen Space 12; display 1 is physical, display 9 the private display.
inline constexpr uint32_t kPhysical = 1;
inline constexpr uint32_t kVirtual = 9;

inline NativeFullscreenSource fullscreenSource() { return NativeFullscreenSource{window(51, 800), 12}; }

// Desktop 10 and the source's fullscreen Space 12, both on `display`.
inline Snapshot sourceSnapshot(uint32_t display) {
    return Snapshot{{Space{10, display, true}, Space{12, display, false}}, {{fullscreenSource().window, {12}}}};
}

inline FullscreenNavigationRecord navigationRecord(FullscreenNavigationRecord::Phase phase, uint64_t generation = 1) {
    FullscreenNavigationRecord record;
    record.id = platform::Uuid::random();
    record.window = fullscreenSource().window;
    record.space = fullscreenSource().space;
    record.display = kVirtual;
    record.generation = generation;
    record.physical = kPhysical;
    record.virtualDisplay = kVirtual;
    record.captured = kVirtual;
    record.before = sourceSnapshot(kVirtual);
    record.phase = phase;
    return record;
}

inline void writeJson(const std::filesystem::path& file, const platform::JsonFields::OrderedJson& json, mode_t mode = 0600) {
    writeFile(file, platform::JsonWriter::write(json), mode);
}

inline void writeNavigation(const std::filesystem::path& run, const char* name, std::vector<FullscreenNavigationRecord> records) {
    writeJson(run / name, FullscreenNavigationLedger{1, std::move(records)}.toJson());
}

inline NativeFullscreenTeardownBinding teardownBinding() {
    NativeFullscreenTeardownBinding binding;
    binding.adapterID = uuid("6E1D2C3B-4A59-4867-9F8E-7D6C5B4A3921");
    binding.source = fullscreenSource();
    binding.physical = kPhysical;
    binding.virtualDisplay = kVirtual;
    binding.generation = 1;
    binding.frame = Rect{0, 0, 1920, 1080};
    binding.viewport = Rect{0, 0, 1920, 1080};
    binding.mode = NativeFullscreenOriginalMode{1920, 1080, 3840, 2160, 7};
    binding.osBuild = "24F74";
    binding.sourceSHA256 = std::string(64, 'a');
    binding.ownedPreimage = R"({"states":[]})";
    return binding;
}

using TeardownStage = NativeFullscreenTeardownLedger::Stage;
using TeardownOutcome = NativeFullscreenTeardownLedger::Outcome;

// A teardown with the given outcomes of normalize, split and release, in order.
inline NativeFullscreenTeardownLedger teardownLedger(std::vector<TeardownOutcome> outcomes, bool held, bool verified) {
    constexpr TeardownStage stages[] = {TeardownStage::normalize, TeardownStage::split, TeardownStage::release};
    NativeFullscreenTeardownLedger ledger;
    ledger.binding = teardownBinding();
    for (size_t index = 0; index < outcomes.size(); ++index) {
        NativeFullscreenTeardownLedger::Entry entry{stages[index], outcomes[index], std::nullopt};
        if (outcomes[index] == TeardownOutcome::confirmed) entry.postimage = R"({"displays":2})";
        ledger.entries.push_back(entry);
    }
    ledger.held = held;
    ledger.verified = verified;
    return ledger;
}

inline std::string writeTeardown(const std::filesystem::path& run, const NativeFullscreenTeardownLedger& ledger) {
    const std::string bytes = platform::JsonWriter::write(ledger.toJson());
    writeFile(run / NativeFullscreenTeardownJournal::kFileName, bytes);
    return bytes;
}

inline DesktopVisitRecord visit(DesktopVisitRecord::Phase phase) {
    return DesktopVisitRecord{platform::Uuid::random(), 10, 11, phase, std::nullopt};
}

inline DesktopVisitLedger visitLedger(std::vector<DesktopVisitRecord> visits, std::map<platform::Uuid, bool> restores = {}) {
    DesktopVisitLedger ledger;
    ledger.run = platform::Uuid::random();
    ledger.display = kPhysical;
    ledger.original = 10;
    ledger.baseline = twoDisplays();
    ledger.visits = std::move(visits);
    ledger.frameRestores = std::move(restores);
    return ledger;
}

inline std::vector<std::string> namesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a new run may take the writer lock over all runs now; a run that
// holds refuses it with NativeSpaceFailure::unknown.
inline bool newRunMayTakeWriterLock() {
    SpaceWriterLock lock;
    try {
        lock.acquire(NativeSpaceStorage::newRun(), false);
        return true;
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::unknown);
        return false;
    }
}

// A fresh Application Support with the Spaces run root in it.
class SpacesRootTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        root_ = RunPaths::root();
    }

    const std::filesystem::path& root() const { return root_; }
    // A new run directory with `ledger` as its journal.
    std::filesystem::path runWith(const Ledger& ledger) {
        const auto run = NativeSpaceStorage::newRun();
        writeFile(run / DurableJournal::kFileName, ledger.encode());
        return run;
    }

private:
    std::filesystem::path root_;
};

}  // namespace vantoro::testing
