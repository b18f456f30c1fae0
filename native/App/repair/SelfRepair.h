#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "native/App/repair/LaunchOutcome.h"
#include "native/App/repair/OriginalDisplay.h"
#include "native/App/repair/OriginalMute.h"
#include "native/App/repair/SelfRepairResult.h"

namespace vantoro::SelfRepair {

// The directories of the records this repair knows, inside Application Support.
inline constexpr const char* runRootName = "VantoroNativeSpaces";
inline constexpr const char* audioGuardName = "VantoroAudioGuard";
inline constexpr const char* capCutName = "VantoroCapCutFullscreen";
inline constexpr const char* archiveName = "VantoroSelfRepair";
// Written by the relaunch, removed by the next launch's repair.
inline constexpr const char* relaunchKey = "vantoro.self-repair-relaunch.v1";

// The held Spaces runs; throws when they cannot be judged.
using HeldRuns = std::function<std::vector<std::filesystem::path>()>;
// Whether a CapCut refresh is pending.
using CapCutPending = std::function<bool()>;
// Whether the guard process (pid, start time in microseconds) still runs.
using GuardAlive = std::function<bool(int32_t pid, uint64_t birth)>;

// --- Held records and the archive (files only; nothing is ever deleted) ---

// The held records under `support`: the held runs (every non-hidden run
// entry when `heldRuns` throws), then the stuck audio-guard sessions, then
// every non-hidden CapCut entry while a refresh is pending. Each group in
// listing order. Never fails. Absent operations are the real ones:
// NativeSpaceStorage::recoverableRuns() and the CapCut journal's no-pending check.
std::vector<std::filesystem::path> heldRecords(const std::filesystem::path& support, HeldRuns heldRuns = nullptr,
                                               CapCutPending capCutPending = nullptr);
// The audio-guard session directories whose guard is gone (or cannot be
// told) and whose episode is not validly completed (a completion that is
// empty, cut or does not acknowledge the journal counts as none). Never fails. The absent `alive` asks
// the process table for the pid's start time.
std::vector<std::filesystem::path> stuckAudioSessions(const std::filesystem::path& support, GuardAlive alive = nullptr);
// Moves every record, whole, into one new archive directory
// support/"VantoroSelfRepair"/<stamp>-<tag>/<source>/<entry> and answers it;
// nothing for an empty list. Stops at the first error with a
// std::filesystem::filesystem_error: what moved stays moved, the rest stays.
std::optional<std::filesystem::path> archive(const std::vector<std::filesystem::path>& records,
                                             const std::filesystem::path& support, std::chrono::system_clock::time_point now);
// The archive directory's name: "2026-12-11T13-05-42Z-" and 8 upper-case hexadecimal digits.
std::string archiveDirectoryName(std::chrono::system_clock::time_point now);

// --- The launch-time repair ---

// Unless another instance runs: scans, removes the relaunch key, restores
// the recorded display mode and the stuck guards' mutes, then archives every
// held record. Main thread; blocks at most ten times 0.3 s.
LaunchOutcome repairAtLaunch();
// The same, as its result: nothing when another instance runs or nothing was held.
std::optional<Result> runAtLaunch();
// The display mode of the newest held run (by modification time) that recorded one.
std::optional<OriginalDisplay> originalDisplay(const std::vector<std::filesystem::path>& records);
// The record's modification time; nothing when it cannot be read.
std::optional<std::filesystem::file_time_type> mtime(const std::filesystem::path& record);
// Puts the recorded mode back on its display, without mirroring, permanently;
// true when the display shows that mode afterwards.
bool restoreDisplay(const OriginalDisplay& display);
// The devices the stuck sessions muted with their earlier mute values, from
// each session's newest snapshot; a session whose episode closed cleanly, or
// that holds a completion file of any content, gives none.
std::vector<OriginalMute> originalMutes(const std::vector<std::filesystem::path>& sessions);

// --- The relaunch ---

// Stores the relaunch time and the handover keys, syncs the defaults,
// starts a shell that starts the bundle's program again a second later in a
// session of its own, and ends this process with status 0 at once: no quit
// handling runs.
[[noreturn]] void relaunch(bool resumeAccess);

}  // namespace vantoro::SelfRepair
