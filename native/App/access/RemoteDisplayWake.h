#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

namespace vantoro {

// Declares user activity to the power manager while the remote user
// interacts, so the Mac's displays wake and stay awake; at most once every
// 30 seconds unless forced. Any thread: pokes are serialised.
class RemoteDisplayWake {
public:
    // Takes the assertion id of the previous declaration (0 at first), leaves
    // the one now held, and answers the power manager's result (0 success).
    using Declare = std::function<int32_t(uint32_t& assertion)>;
    using Clock = std::function<double()>;

    static constexpr double interval = 30;
    static constexpr const char* assertionName = "Vantoro remote session";

    // The power manager and the system uptime.
    RemoteDisplayWake();
    RemoteDisplayWake(Declare declare, Clock clock);

    // True when a declaration was made now and succeeded. A failed one still
    // counts for the spacing, so the next unforced poke waits as well.
    bool poke(bool force);

private:
    Declare declare_;
    Clock clock_;
    std::mutex lock_;
    double last_ = -std::numeric_limits<double>::infinity();
    uint32_t assertion_ = 0;
};

}  // namespace vantoro
