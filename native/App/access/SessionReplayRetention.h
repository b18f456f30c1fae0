#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantoro {

// The browser offers the transport helper has accepted, kept for as long as
// the application runs and handed to every new helper so an offer can never
// be replayed across helper restarts. An entry expires only when both its
// wall-clock and its continuous-clock deadline have passed, so neither clock
// alone can expire it; expired deadlines raise the floor.
struct SessionReplayRetention {
    struct Entry {
        int64_t until = 0;            // wall-clock milliseconds
        double elapsedDeadline = 0;   // continuous elapsed seconds
        bool operator==(const Entry&) const = default;
    };

    // One remaining entry as the helper's configuration carries it.
    struct Seen {
        std::string session;
        int64_t until = 0;
        bool operator==(const Seen&) const = default;
    };

    std::map<std::string, Entry> entries;
    int64_t floor = 0;
    std::optional<int64_t> anchorWall;
    std::optional<double> anchorElapsed;

    // Checks the clocks against the anchors, expires entries and returns the
    // remaining ones by session id. Throws SessionReplayError::clockRollback
    // and then has changed nothing.
    std::vector<Seen> snapshot(int64_t wall, double elapsed);
    // Records an accepted offer after a successful snapshot at (wall, elapsed).
    void retain(const std::string& session, int64_t until, int64_t wall, double elapsed);

    bool operator==(const SessionReplayRetention&) const = default;
};

}  // namespace vantoro
