#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace vantoro {

// One row of a pinned fullscreen review's built-in table: a recorded incident
// run, keyed by its directory name, with the owner of its private display and
// the SHA-256 of its three journal files. The reviews admit no other run.
struct PinnedFullscreenRun {
    using Table = std::map<std::string, PinnedFullscreenRun>;

    int32_t ownerPID = 0;
    uint32_t surface = 0;
    std::string surfaceUUID;
    std::map<std::string, std::string> pins;

    // The table is not empty and holds `run` exactly (letter case counts).
    static bool admits(const Table& table, const std::string& run);

    // Refuses the run `directory` for a pinned review: JournalError::invalidProof
    // when the table does not hold it. This build ships its tables empty (it has
    // no recorded incidents); a row would need the review's context checks, which
    // are not built, so a listed run is refused with JournalError::unresolved.
    [[noreturn]] static void refuse(const Table& table, const std::filesystem::path& directory);

    // The receipt reader of a pinned review: false without its receipt `name`;
    // a present receipt is read strictly, must have exactly its keys (with or
    // without `foreground`) and decode, the host must be known, and the run is
    // then judged against the table (`refuse`).
    static bool completed(const Table& table, const std::filesystem::path& directory, const char* name, bool withForeground);
};

}  // namespace vantoro
