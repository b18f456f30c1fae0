#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace vantoro {

// Per-capture counts of what happened to the screen samples on their way to
// the transport, named "pipeline_" followed by the event. Counting is on only
// for a capture whose start enabled it; the sample queue and the encoder's
// output thread note events while the main thread resets and reads, so one
// lock guards both fields.
class CapturePipelineEvidence {
public:
    enum class Event {
        samples,
        complete,
        idle,
        otherStatus,
        stale,
        noPixels,
        busy,
        backpressure,
        rateLimited,
        submitted,
        encoded
    };
    static constexpr std::array<Event, 11> allEvents{Event::samples,     Event::complete,  Event::idle,   Event::otherStatus,
                                                     Event::stale,       Event::noPixels,  Event::busy,   Event::backpressure,
                                                     Event::rateLimited, Event::submitted, Event::encoded};
    static constexpr int64_t countLimit = 1'000'000;

    // The event's raw value ("otherStatus") and its counter name ("pipeline_otherStatus").
    static std::string_view rawValue(Event event);
    static std::string counterName(Event event);
    // The eleven counter names, whatever has been counted.
    static const std::set<std::string>& fields();

    // Counts `event` when counting is on, never beyond countLimit.
    void note(Event event);
    // A new capture's counting: every counter gone, counting on or off.
    void reset(bool enabled);
    // A copy of the counters noted so far; a counter never noted is absent.
    std::map<std::string, int64_t> values() const;

private:
    mutable std::mutex lock_;
    bool enabled_ = false;
    std::map<std::string, int64_t> values_;
};

}  // namespace vantoro
