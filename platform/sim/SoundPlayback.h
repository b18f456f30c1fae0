#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/SimulatedMac.h"

namespace vantoro::sim {

// A sound file the simulated Mac's command-line player plays: from
// `startSeconds` (platform uptime) for as long as the real process `pid`
// with `birth` runs. Each player keeps its one record in the "playbacks"
// folder of the machine's state directory, beside the state rather than in
// it: a record is written once and read many times a second by a capture.
struct SoundPlayback {
    int32_t pid = 0;
    uint64_t birth = 0;
    std::filesystem::path file;
    double startSeconds = 0;

    bool operator==(const SoundPlayback&) const = default;

    // Lists the playback on `mac` (atomically; one record per pid).
    void publish(const SimulatedMac& mac) const;
    // Takes it off again.
    void withdraw(const SimulatedMac& mac) const;
    // The playbacks on `mac` whose player still runs; a record that cannot be
    // read plays nothing.
    static std::vector<SoundPlayback> current(const SimulatedMac& mac);
};

}  // namespace vantoro::sim
