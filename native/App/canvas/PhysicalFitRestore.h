#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/App/canvas/DisplayRequest.h"

namespace vantoro {

// Brings a session that asked for the private virtual display but was
// captured on the physical one back to the virtual display at a calm moment:
// keeps the request to retry, chooses what the retry waits for, and limits
// the retries per session. Value type held by the shell's session canvas
// (`SessionCanvas`).
struct PhysicalFitRestore {
    using Dictionary = DisplayRequest::Dictionary;

    // What a restore waits for. The raw values are the trigger's code in the
    // waiting loop's numeric diagnostics, so they never change.
    enum class Trigger : int64_t { unlock = 1, localInputQuiet = 2, firstPicture = 3 };

    struct Pending {
        std::string session;
        // The request to capture, its "requestId" emptied so that the restore
        // answers no viewer request.
        Dictionary display;
        Trigger trigger = Trigger::unlock;
        bool operator==(const Pending&) const = default;
    };

    // Why the capture ended up on the physical display, and the screen now.
    struct FallbackReasons {
        bool startedLocked = false;          // the screen was locked when the capture started
        bool locked = false;                 // the screen is locked now
        bool cancelledByLocalInput = false;  // local input cancelled the virtual start
        bool firstPicture = false;           // the capture was the first of a fresh signed session
        bool restoreFailed = false;          // the capture was itself a fit restore
    };

    static constexpr int64_t restoresPerSession = 2;
    static constexpr int64_t localInputRefunds = 8;

    std::optional<Pending> pending;
    int64_t attempts = 0;
    std::string attemptSession;
    int64_t localInputRetries = 0;

    bool operator==(const PhysicalFitRestore&) const = default;

    // The trigger with this raw value; nothing outside 1 to 3.
    static std::optional<Trigger> triggerOf(int64_t rawValue);

    // Records the restore of a capture that fell back to the physical display
    // and answers the trigger the waiting loop starts with. Nothing for an
    // empty session, a request not for the virtual display, no reason, or a
    // session whose restores are used up; a restore recorded while the screen
    // is locked is answered with nothing too: the unlock starts its wait.
    std::optional<Trigger> fallback(const Dictionary& display, const std::string& session, FallbackReasons reasons);
    // The pending request when it is this session's and a restore is left;
    // the pending restore is dropped in every case.
    std::optional<Dictionary> take(const std::string& session);
    void cancelPending() { pending.reset(); }
};

}  // namespace vantoro
