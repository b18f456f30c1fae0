#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vantoro {

// Keeps the Mac from idle system sleep while remote access is on. A release
// that fails keeps the assertion and its code: no new hold is taken until a
// later end() has released the old one.
class AccessIdleSleepGuard {
public:
    struct Failure : std::runtime_error {
        explicit Failure(int32_t code) : std::runtime_error("idle-sleep assertion failed"), code(code) {}
        int32_t code;
    };

    struct Created {
        int32_t status = 0;
        uint32_t assertion = 0;
    };
    using Create = std::function<Created()>;
    using Release = std::function<int32_t(uint32_t)>;

    // Defaults: the power manager's "PreventUserIdleSystemSleep" assertion
    // named "Vantoro remote Access enabled".
    AccessIdleSleepGuard();
    AccessIdleSleepGuard(Create create, Release release);
    ~AccessIdleSleepGuard();
    AccessIdleSleepGuard(const AccessIdleSleepGuard&) = delete;
    AccessIdleSleepGuard& operator=(const AccessIdleSleepGuard&) = delete;

    void begin();
    void end();

    std::optional<uint32_t> assertion() const;
    std::optional<int32_t> releaseFailure() const;

private:
    mutable std::mutex lock_;
    Create create_;
    Release release_;
    std::optional<uint32_t> assertion_;
    std::optional<int32_t> releaseFailure_;
};

}  // namespace vantoro
