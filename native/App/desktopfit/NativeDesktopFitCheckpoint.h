#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/App/desktopfit/NativeDesktopFitCreateAuthorization.h"
#include "native/App/desktopfit/NativeDesktopFitPlan.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

class CaptureController;
class NativeSpaceAdapter;

// The desktop fit checkpoint: an operator-driven qualification, run from the
// command line, of spreading the Mac's app windows over its Desktops at most
// two to a Desktop. A preview saves the read-only fit plan in a fresh
// evidence directory and prints its SHA-256; a qualified run admits exactly
// that preview, arranges through the capture controller, records the fitted
// state, stops on the operator's marker (or after 30 seconds) and proves the
// Mac came back. Every file of the directory is written once and never
// replaced; a doubt holds the run and nothing is replayed. Main thread only.
namespace NativeDesktopFitCheckpoint {

// The evidence directory's files.
inline constexpr const char* kPreview = "preview.json";
inline constexpr const char* kCensusRun = "census-run.json";
inline constexpr const char* kCreateAuthorization = "root-create-authorization.json";
inline constexpr const char* kAdmittedSnapshot = "admitted-snapshot.json";
inline constexpr const char* kIssued = "issued.json";
inline constexpr const char* kFittedSnapshot = "fitted-snapshot.json";
inline constexpr const char* kFittedCheckpoint = "fitted-checkpoint.json";
inline constexpr const char* kRootStop = "root-stop.json";
inline constexpr const char* kBeforeStopInput = "before-stop-input.json";
inline constexpr const char* kAfterStopSnapshot = "after-stop-snapshot.json";
inline constexpr const char* kAfterStopFrames = "after-stop-frames.json";
inline constexpr const char* kComplete = "complete.json";
inline constexpr const char* kHeld = "held.json";

// The largest file the checkpoint reads or writes.
inline constexpr size_t kFileLimit = 2'000'000;
// What the command line writes before the reason of a failed or held mode.
inline constexpr const char* kHeldPrefix = "Desktop qualification held; preserve journals and do not replay effects. ";

// Free places, places missing and new Desktops needed for `groups`, two
// windows to a Desktop.
struct Capacity {
    int64_t spare = 0;
    int64_t deficit = 0;
    int64_t create = 0;

    bool operator==(const Capacity&) const = default;
};
Capacity capacity(const std::vector<Group>& groups);

// The plan of the main display as it is now, through `provenAdapter` when it
// holds a completed census, else through a read-only adapter of its own.
// Refuses a pending fullscreen teardown, an unfinished calibration, a process
// without accessibility trust, and anything but one online, unmirrored
// display (NativeSpaceFailure::unsupported); the census's, planner's and
// host's errors pass through; JournalError::invalidProof when the planner and
// the capacity disagree about new Desktops.
Plan currentPlan(const std::shared_ptr<NativeSpaceAdapter>& provenAdapter);

// An absolute path, reached without a symbolic link, to a directory of this
// user that gives nothing to group or others; JournalError::unsafeStorage otherwise.
void directory(const std::filesystem::path& directory);
// Creates `file` with `bytes` once: exclusive, never through a link, 0600,
// synced with its directory. JournalError::bound over 2,000,000 bytes,
// ::unsafeStorage when it cannot be created (an existing file included),
// ::durability when a sync fails; a write or close error as it comes.
void write(std::string_view bytes, const std::filesystem::path& file);
// The bytes of a private regular file of this user with one link and at
// most 2,000,000 bytes, opened without following a link;
// JournalError::unsafeStorage otherwise (a missing file included).
std::string read(const std::filesystem::path& file);
// The SHA-256 of `bytes` in 64 lower-case hex digits.
std::string sha(std::string_view bytes);

// The read-only preview into the new directory `evidence`: writes
// "preview.json" and prints its SHA-256. JournalError::recoveryOnly when
// anything exists at that path.
void preview(const std::filesystem::path& evidence);
// The census preview: a journaled visit of every existing Desktop through
// `capture` in a fresh Spaces run (named in "census-run.json"), then the
// plan from that census. It moves, resizes and creates nothing.
QCoro::Task<void> censusPreview(std::filesystem::path evidence, CaptureController& capture);

// A snapshot of `observation`: its Spaces in observed order and its validated
// membership without the windows on no Space.
Snapshot rawSnapshot(const RawSpaceObservation& observation);
// The fitted state keeps every Space of `before` as it was, adds at most
// `authorizedCreateCount` ordinary Spaces of `display`, and puts each
// controlled window on exactly one ordinary Space
// (NativeSpaceFailure::identityChanged otherwise), never more than two on
// one (NativeSpaceFailure::capacity).
void checkpointValid(const Snapshot& fitted, const std::vector<Window>& controlled, const Snapshot& before, uint32_t display,
                     int64_t authorizedCreateCount);
// The qualified run of the preview in `evidence` whose SHA-256 is
// `expectedSHA256`. A refusal before any effect is thrown as it is; once the
// arrangement began every failure stops the capture controller, writes
// "held.json" and is thrown; "complete.json" is written when everything came back.
QCoro::Task<void> run(std::filesystem::path evidence, std::string expectedSHA256, CaptureController& capture);

// The error's user-facing description, the words after kHeldPrefix: its own
// sentence, or for an error without one the system's generic description.
std::string describe(const std::exception_ptr& error);

}  // namespace NativeDesktopFitCheckpoint
}  // namespace vantoro
