#pragma once

#include <optional>

#include "platform/mac/EventMonitorToken.h"
#include "platform/tasks/MainTask.h"

namespace vantoro {

// One park of a capture after a session failure: the uptime it holds until,
// the owner's input monitor and the timer that end it. It is built when the
// park begins and destroyed when the park ends, which removes the monitor
// and cancels the timer, so nothing of one park outlives it.
class CapturePark {
public:
    explicit CapturePark(double until) : until_(until) {}
    ~CapturePark();
    CapturePark(const CapturePark&) = delete;
    CapturePark& operator=(const CapturePark&) = delete;

    double until() const { return until_; }
    void setUntil(double until) { until_ = until; }
    // The park holds `monitor` (none when the system refused one) and `timer` until it ends.
    void holdMonitor(std::optional<platform::EventMonitorToken> monitor) { monitor_ = monitor; }
    void holdTimer(platform::MainTask timer) { timer_ = std::move(timer); }
    bool monitorInstalled() const { return monitor_.has_value(); }
    // A capture start took the park over: neither input nor time ends it
    // now, the start's own end does.
    void adoptByStart() { adopted_ = Adoption::byStart; }
    bool adoptedByStart() const { return adopted_ == Adoption::byStart; }

private:
    enum class Adoption { none, byStart };

    double until_;
    Adoption adopted_ = Adoption::none;
    std::optional<platform::EventMonitorToken> monitor_;
    std::optional<platform::MainTask> timer_;
};

}  // namespace vantoro
