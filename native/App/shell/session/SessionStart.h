#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/canvas/CaptureCanvasIntent.h"
#include "native/App/capture/start/CaptureInPlaceResize.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/types/Size.h"

namespace vantoro::shell {

// One capture start of a browser session as the delegate hands it to the
// capture: the requests, the occasion and the session's validity.
struct SessionStart {
    // The start's last timing mark (system uptime): the capture notes its
    // later timing points from it.
    double timingMark = 0;
    // The request after the physical-display recovery prepared it: it
    // decides the in-place resize and what the stop before the start keeps.
    nlohmann::json prepared;
    // The request to stream, resolved by the recovery policy.
    nlohmann::json resolved;
    CaptureInPlaceResize::Occasion occasion;
    // What the readiness check before the start is asked for.
    std::optional<bool> readinessRequestsVirtual;
    // The canvas the canvas monitor asked for: the start first makes sure
    // its window still shows (and then keeps a compatible canvas at least
    // its minimum size). Without one the start keeps no minimum size.
    std::optional<CaptureCanvasIntent> intent;
    // The physical display's recovery allows only the original display: no minimum size applies.
    bool originalOnly = false;
    // The app in front when the start was called.
    std::optional<platform::FrontmostApplication> frontApp;
    // False once the session, access or the operation moved on.
    std::function<bool()> stillValid;
    // A running capture that fails later ends the session with this.
    std::function<void(const std::string& text)> onFailure;
    // After a stop that ended a private-display stream: keeps the owner's app in front.
    std::function<QCoro::Task<void>()> afterVirtualStop;
    // Once the stop before the start and the readiness check passed: the
    // session records the request it now streams for. A start that ends
    // earlier leaves the session's display recovery as it was.
    std::function<void()> afterAdmission;
};

// Where the started stream runs, and why.
enum class SessionStartSource {
    // The display the request asked for.
    requested,
    // A fresh session's first picture comes from the physical display.
    physicalFirst,
    // The private display could not be used; the physical display streams.
    physicalFallback,
};

struct SessionStarted {
    SessionStartSource source = SessionStartSource::requested;
    // The request the stream runs with (its "scale" may differ after a retry).
    nlohmann::json started;
    // The fallback gave way to the owner's local input.
    bool cancelledByLocalInput = false;
    // The logical size a canvas intent's window needed, when the start had one.
    std::optional<platform::Size> minimumLogicalSize;

    bool physical() const { return source != SessionStartSource::requested; }
};

}  // namespace vantoro::shell
