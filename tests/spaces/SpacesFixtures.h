#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

inline platform::Uuid uuid(const char* text) { return *platform::Uuid::parse(text); }

inline Window window(uint32_t id, int32_t pid = 700, uint64_t epoch = 1'700'000'000'000'000ULL) { return Window{id, pid, epoch}; }

// Display 1 with ordinary desktops 10 and 11, display 2 with desktop 20 and a
// fullscreen Space 12 on display 1; window 41 on 10, window 42 on 11.
inline Snapshot twoDisplays() {
    return Snapshot{{Space{10, 1, true}, Space{11, 1, true}, Space{12, 1, false}, Space{20, 2, true}},
                    {{window(41), {10}}, {window(42), {11}}}};
}

inline Snapshot movedTo(Snapshot snapshot, const Window& moved, uint64_t to) {
    snapshot.membership[moved] = {to};
    return snapshot;
}

// A two-pass raw observation of `spaces` showing exactly `membership`, with
// `extraIDs` among the window numbers seen.
inline RawSpaceObservation rawObservation(std::vector<Space> spaces, const Membership& membership, std::set<uint32_t> extraIDs = {}) {
    std::vector<RawSpaceWindow> windows;
    for (const auto& [w, set] : membership) {
        windows.push_back(RawSpaceWindow{w, set});
        extraIDs.insert(w.id);
    }
    return RawSpaceObservation::make(std::move(spaces), std::move(windows), extraIDs, extraIDs, true);
}

// Evidence for a create on display 1: windows 41 and 42 are the app's own, 43
// is shown on all Spaces; before: desktop 10 and fullscreen Space 12.
inline ProspectiveCreateEvidence stickyEvidence() {
    constexpr uint64_t kStickyBit = 0x800;
    ProspectiveCreateEvidence e;
    e.before = Snapshot{{Space{10, 1, true}, Space{12, 1, false}}, {{window(41), {10}}, {window(42), {10}}, {window(43), {10}}}};
    e.controlled = {window(41), window(42)};
    e.qualification.osBuild = "23A344";
    e.qualification.nativeSourceSHA256 = std::string(64, 'e');
    e.qualification.mask = kStickyBit;
    // The calibration's own fixture window, normal, then shown on all Spaces, then normal again.
    const Window fixture = window(90, 650);
    e.qualification.normalBefore = {false, {fixture, 0x1, 0x1}};
    e.qualification.sticky = {true, {fixture, kStickyBit | 0x1, kStickyBit | 0x1}};
    e.qualification.normalAfter = {false, {fixture, 0x1, 0x1}};
    e.tags = {{window(41), 0x1, 0x1}, {window(42), 0x2, 0x2}, {window(43), kStickyBit | 0x1, kStickyBit | 0x1}};
    return e;
}

inline Intent preparedIntent(const char* id, Command command, Snapshot before = twoDisplays()) {
    Intent intent;
    intent.id = uuid(id);
    intent.command = command;
    intent.before = std::move(before);
    intent.authority = Authority{7, 3, true};
    return intent;
}

inline Intent confirmedMove(const char* id, const Window& moved, uint64_t from, uint64_t to, Snapshot before = twoDisplays()) {
    Intent intent = preparedIntent(id, Command::move(moved, from, to), before);
    intent.phase = IntentPhase::confirmed;
    intent.after = movedTo(before, moved, to);
    return intent;
}

// A confirmed frame intent of `window` on `space` that set `applied`.
inline FrameIntent appliedFrameIntent(const char* id, const Window& window, uint64_t space, const Rect& applied) {
    FrameIntent frame;
    frame.id = uuid(id);
    frame.window = window;
    frame.space = space;
    frame.original = FrameBox::from(Rect{10, 30, 640, 480});
    frame.requested = FrameBox::from(applied);
    frame.applied = FrameBox::from(applied);
    frame.phase = IntentPhase::confirmed;
    return frame;
}

inline Ledger ledgerOf(std::vector<Intent> intents, int64_t format = 1) {
    Ledger ledger;
    ledger.format = format;
    ledger.run = uuid("5B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    ledger.intents = std::move(intents);
    return ledger;
}

inline NativeOwnedDisplayBinding ownedBinding() {
    NativeOwnedDisplayBinding binding;
    binding.id = uuid("3C2B1A09-8F7E-4D6C-9B5A-493827160504");
    binding.physical = 1;
    binding.serial = 5;
    binding.ownerPID = 100;
    binding.ownerBirth = 1'700'000'000'000'000ULL;
    binding.mode = NativeFullscreenOriginalMode{1920, 1080, 3840, 2160, 7};
    binding.bounds = Rect{0, 0, 1920, 1080};
    binding.generation = 1;
    binding.width = 1920;
    binding.height = 1080;
    binding.scale = 2;
    binding.osBuild = "23A344";
    binding.sourceSHA256 = std::string(64, 'a');
    return binding;
}

// A format-3 ledger holding an unarmed owned-display record.
inline Ledger ownedDisplayLedger() {
    Ledger ledger = ledgerOf({}, 3);
    ledger.ownedDisplay = NativeOwnedDisplayPreparation{ownedBinding()};
    return ledger;
}

inline constexpr const char* kSurfaceUUID = "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0";

// A display-configuration preimage of the physical display mirroring the
// surface (unless told otherwise) and the surface mirroring nothing.
inline std::string preimage(uint32_t physical, uint32_t surface, uint32_t physicalMirror = 0, uint32_t surfaceMirror = 0) {
    auto state = [](uint32_t id, uint32_t mirror, int main) {
        return nlohmann::ordered_json{{"id", id},           {"mirror", mirror},      {"main", main},
                                      {"x", 0},             {"y", 0},                {"width", 1920},
                                      {"height", 1080},     {"modeWidth", 1920},     {"modeHeight", 1080},
                                      {"pixelWidth", 3840}, {"pixelHeight", 2160},   {"modeID", 7}};
    };
    nlohmann::ordered_json json;
    json["states"] = nlohmann::ordered_json::array({state(physical, physicalMirror ? physicalMirror : surface, 1), state(surface, surfaceMirror, 0)});
    return platform::JsonWriter::canonical(json);
}

// The release proof that fits an observed record.
inline NativeOwnedDisplayRelease releaseOf(const NativeOwnedDisplayPreparation& record) {
    return NativeOwnedDisplayRelease{1, *record.surface, *record.surfaceUUID, record.binding.mode, record.binding.bounds, true, 0, {1}};
}

inline std::string readAll(const std::filesystem::path& path) {
    if (std::filesystem::is_directory(path)) return "<directory>";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0600) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ::chmod(path.c_str(), mode);
}

inline JournalError::Case journalErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const JournalError& error) {
        return error.value();
    }
    ADD_FAILURE() << "no JournalError was thrown";
    return JournalError::Case::bound;
}

inline NativeSpaceFailure::Case nativeSpaceFailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NativeSpaceFailure& failure) {
        return failure.value();
    }
    ADD_FAILURE() << "no NativeSpaceFailure was thrown";
    return NativeSpaceFailure::Case::ax;
}

// A writer of a new run is admitted: no other run holds the Spaces.
inline bool newWriterAdmitted() {
    try {
        SpaceWriterLock lock;
        lock.acquire(NativeSpaceStorage::newRun(), false);
        return lock.held();
    } catch (const std::exception&) {
        return false;
    }
}

// A fresh private run directory (0700) under the test's home.
class RunDirectoryTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        run_ = home() / "runs" / "8F0E2D4C-1B3A-4958-8766-5443A2B1C0D9";
        std::filesystem::create_directories(run_);
        ::chmod(run_.c_str(), 0700);
    }

    const std::filesystem::path& run() const { return run_; }
    // Another fresh private run directory beside run().
    std::filesystem::path freshRun(const std::string& name) const {
        const auto directory = run_.parent_path() / name;
        std::filesystem::create_directories(directory);
        ::chmod(directory.c_str(), 0700);
        return directory;
    }
    std::filesystem::path journalFile() const { return run_ / DurableJournal::kFileName; }
    void store(const Ledger& ledger, mode_t mode = 0600) { writeFile(journalFile(), ledger.encode(), mode); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(run_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path run_;
};

}  // namespace vantoro::testing
