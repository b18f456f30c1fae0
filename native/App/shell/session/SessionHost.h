#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/shell/session/SessionCapture.h"

namespace vantoro::shell {

// What the session control's reconnect loop asks of the application: the
// pairing and access it serves, the capture it waits for, the update policy,
// the helper it starts and what the owner is told. Main thread only.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    // The saved pairing; none on an unpaired Mac.
    virtual const std::optional<HostConfiguration>& savedPairing() const = 0;
    virtual bool accessOn() const = 0;
    virtual SessionCapture& sessionCapture() const = 0;
    // A full stop of the capture, which a held cleanup is retried with.
    virtual QCoro::Task<void> stopCaptureFully() = 0;
    // The display the readiness check asks for: none after a capture failure.
    virtual std::optional<bool> readinessDisplayRequest() const = 0;
    // Stores the website's update policy; true, with the connection shown
    // unavailable until the update, when the policy requires one.
    virtual bool connectionHeldByUpdate(const MacUpdatePolicy& policy) = 0;
    // The connection is unavailable, for the reason `text` tells the owner; it counts as an outage.
    virtual void showUnavailable(const std::string& text) = 0;
    // The helper listens for the pairing's approved browsers, or stops listening.
    virtual void startListening(const HostConfiguration& pairing) = 0;
    virtual void stopListening() = 0;
    // The helper listens: the phase is "checking", and the owner is told `text`.
    virtual void showListening(const std::string& text) = 0;
};

}  // namespace vantoro::shell
