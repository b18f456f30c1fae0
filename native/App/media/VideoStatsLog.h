#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/tasks/SerialQueue.h"

namespace vantoro {

// Per-second statistics of the video path, the viewer's reports and the
// transport, appended as one JSON line per window to a file per UTC day in
// "VantoroVideoStats" under Application Support, only while the user default
// "vantoro.videoStats.v1" is on. A window closes when something is recorded
// at least a second after it opened; counters start afresh in every window,
// values repeat their last number in every later line. Nothing reads the
// files back. Callable from any thread; files are written on the log's own
// queue, so callers never wait for disk.
class VideoStatsLog {
public:
    static constexpr const char* switchKey = "vantoro.videoStats.v1";
    static constexpr const char* directoryName = "VantoroVideoStats";

    VideoStatsLog() = default;
    // Writes the lines already handed to the queue.
    ~VideoStatsLog() = default;

    // `now` is seconds since boot, in the caller's clock.
    void count(const std::string& name, int64_t amount, double now);
    void maximum(const std::string& name, int64_t number, double now);
    void value(const std::string& name, int64_t number, double now);
    // Closes the open window at once, as a window of exactly one second.
    void flush();
    // Blocks until every closed window is on disk.
    void waitUntilWritten() { queue_.drain(); }

    // "yyyy-MM-dd.jsonl" of the UTC day (Gregorian calendar) of a wall time.
    static std::string fileName(int64_t wallMilliseconds);

private:
    static bool enabled();
    template <typename Update>
    void record(double now, Update update);
    // Closes the window when a second has passed; call with `lock_` held.
    void roll(double now);
    void close(double spanSeconds, double nextSecond);
    static void append(const nlohmann::json& record);

    std::mutex lock_;
    std::optional<double> second_;
    std::map<std::string, int64_t> counts_;
    std::map<std::string, int64_t> values_;
    // Last member: destroyed first, so pending lines are written while the
    // rest of the log still exists.
    platform::SerialQueue queue_{"vantoro.video-stats"};
};

}  // namespace vantoro
