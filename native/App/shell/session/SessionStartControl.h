#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/capture/start/CaptureDisplayResize.h"
#include "native/App/capture/start/CaptureInPlaceResize.h"
#include "native/App/capture/stop/CaptureStopRequest.h"
#include "platform/types/Size.h"

namespace vantoro::shell {

// What a session's capture start asks of the capture controller: its start
// and its stop as a start transition, the held cleanup, the facts that
// decide an in-place resize, the park, the readiness check, the first
// failure it keeps and its numeric trail. Main thread only.
class SessionStartControl {
public:
    using StillValid = std::function<bool()>;
    using FailureHandler = std::function<void(const std::string& text)>;

    virtual ~SessionStartControl() = default;

    // Returns once the stream runs; throws what the capture's start throws.
    virtual QCoro::Task<void> start(nlohmann::json request, StillValid stillValid, FailureHandler onFailure,
                                    std::optional<platform::Size> minimumLogicalSize, bool yieldToLocalInput,
                                    CaptureDisplayResize resize) = 0;
    // Stops the running capture before another start; never throws.
    virtual QCoro::Task<void> stopForStart(CaptureStopRequest wishes) = 0;
    // A stop whose cleanup could not be proven.
    virtual bool holdsStopFailure() const = 0;
    virtual CaptureInPlaceResize inPlaceResize(const nlohmann::json& requested,
                                               const CaptureInPlaceResize::Occasion& occasion) const = 0;
    // A park is in force.
    virtual bool parked() const = 0;
    // Throws while a fresh connection could not be served.
    virtual void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay, CaptureDisplayResize resize) = 0;
    // Keeps `failure` as the capture's first failure of this start, unless one is kept.
    virtual void retainPrimaryFailure(const std::exception_ptr& failure) = 0;
    virtual void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) = 0;
    virtual void noteDiagnosticEventAt(uint64_t uptimeNanoseconds, int64_t stage, int64_t duration, int64_t arg0,
                                       int64_t arg1) = 0;
};

}  // namespace vantoro::shell
