#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/App/canvas/DisplayRequest.h"

namespace vantoro {

// What the shell's session canvas (`SessionCanvas`) keeps of the viewer's
// display requests for one capture: which resize the running capture can
// serve by itself, which orientation flip is held back while the session
// still connects, which request id the next status message answers, and the
// viewport reported to the viewer. Value type, main thread; times are seconds of system uptime.
struct CaptureViewportRequests {
    using Dictionary = DisplayRequest::Dictionary;

    // An orientation flip held back until the session is connected.
    struct DeferredOrientation {
        Dictionary display;
        double deadline = 0;
        bool operator==(const DeferredOrientation&) const = default;
    };

    // The session a deferred request belongs to: the session lifecycle's
    // operation and lifecycle counters, its served session and offer deadline
    // when the capture task began.
    struct ResumeTicket {
        enum class Access { off, on };

        int64_t operation = 0;
        int64_t lifecycle = 0;
        std::string session;
        int64_t offerUntil = 0;

        bool operator==(const ResumeTicket&) const = default;

        // Access is on, the phase is "connected", the ticket names a session,
        // and the session lifecycle's counters, served session and deadline
        // (`current`) are still the ticket's.
        bool matches(Access access, std::string_view phase, const ResumeTicket& current) const;
    };

    // Whether the session is still connecting when a resize arrives.
    enum class Phase { connecting, other };

    // Of the current capture; nothing before the first `begin`. (`virtual` is
    // a keyword, hence the underscore.)
    std::optional<bool> virtual_;
    std::optional<int64_t> scale;
    // The request id the next status message answers.
    std::optional<std::string> pendingRequest;
    // The request id of the request that started the current capture.
    std::optional<std::string> sourceRequest;
    std::optional<DeferredOrientation> deferredOrientation;
    int64_t initialWidth = 0;
    int64_t initialHeight = 0;
    int64_t latestWidth = 0;
    int64_t latestHeight = 0;

    bool operator==(const CaptureViewportRequests&) const = default;

    // A capture starts for `request`: everything is replaced, a held flip dropped.
    void begin(const Dictionary& request);

    // "virtual" a boolean, "scale" the integer 1 or 2, integer "width" and
    // "height" the viewer may ask for, and a "requestId" of 22 to 80 characters.
    static bool validResize(const Dictionary& request);
    // The request asks for the current capture's display and scale.
    bool sameMode(const Dictionary& request) const;
    // On the virtual display in the same mode, the request turns a portrait
    // viewport landscape or back, changing the width by at least a tenth.
    bool orientationTransition(const Dictionary& request) const;

    // True when the running capture serves the request as it is; then its id
    // becomes the pending answer and its size the latest one.
    bool retainSource(const Dictionary& request);
    // True when the caller must not act on the request now: an orientation
    // flip while connecting is held until `deadline`, and a repeat of a held
    // flip (or a conflicting one under the same id) is absorbed.
    bool deferOrientationIfNeeded(const Dictionary& request, Phase phase, double deadline, double now);
    // The held flip when it is still due and still asks for a change; a held
    // flip is cleared in every case.
    std::optional<Dictionary> takeDeferredOrientation(double now);

    // The pending answer, else `fallback`; the pending answer is consumed.
    std::optional<std::string> reply(std::optional<std::string> fallback);

    // The viewport reported in each "display-ready" status message.
    Dictionary metadata() const;
};

}  // namespace vantoro
