// The reconnect loop: the helper listens again after a session ends, with growing delays between attempts.

#include <algorithm>
#include <chrono>

#include "native/App/access/ConnectionNotice.h"
#include "native/App/access/ControlSessionClosed.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/session/SessionHost.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Ticket = SessionRecoveryGate::Ticket;

constexpr int kHeldCleanupRetries = 6;
constexpr std::chrono::milliseconds kHeldCleanupPause{500};
constexpr std::chrono::seconds kRestoreWaitPause{3};
constexpr int64_t kLongestDelaySeconds = 30;
constexpr const char* kRestoreWaitText = "Restoring the previous session before reconnecting. Pairing is kept.";

// 1 s for the first attempt, then 2n - 1 seconds, never more than 30.
std::chrono::seconds attemptDelay(int64_t attempt) {
    return std::chrono::seconds(std::max<int64_t>(1, std::min<int64_t>(2 * attempt - 1, kLongestDelaySeconds)));
}

// Thrown where an attempt must not go on: it is handled as a failed attempt,
// which a stale ticket turns into nothing.
struct StaleAttempt : std::runtime_error {
    StaleAttempt() : std::runtime_error("The reconnect attempt is no longer current.") {}
};

}  // namespace

void SessionLifecycle::restartListener(std::optional<ShellTask> after) {
    if (!host_.savedPairing() || !host_.accessOn()) return;
    const Ticket ticket = nextRecoveryTicket();
    startRecovery([this, ticket, after = std::move(after), pairing = *host_.savedPairing()](platform::CancellationToken token) {
        return reconnect(ticket, after, pairing, token);
    });
}

bool SessionLifecycle::ticketValid(const Ticket& ticket, const HostConfiguration& pairing,
                                   const platform::CancellationToken& token) const {
    return !token.isCancelled() && host_.accessOn() && recoveryAdmits(ticket) && host_.savedPairing() &&
           host_.savedPairing()->DeviceID == pairing.DeviceID;
}

QCoro::Task<void> SessionLifecycle::reconnect(Ticket ticket, std::optional<ShellTask> after, HostConfiguration pairing,
                                              platform::CancellationToken token) {
    const auto valid = [&] { return ticketValid(ticket, pairing, token); };
    if (after) co_await after->finished();
    if (!valid()) co_return;
    SessionCapture& capture = *services_.sessionCapture;
    for (int round = 0; round < kHeldCleanupRetries && valid() && capture.holdsStopFailure(); ++round) {
        capture.expireOverdueCapCutExit();
        if (!capture.releasedCapCutCleanupReconcilable()) break;
        co_await platform::Clock::current().pause(kHeldCleanupPause, token);
        if (!valid()) co_return;
        co_await services_.capture->stopFully();
    }
    if (!valid()) co_return;
    bool ready = true;
    try {
        co_await capture.reconcileRetiredNativeDisplay();
        capture.requireFreshConnectionReady(readinessDisplayRequest());
    } catch (const std::exception&) {
        ready = false;
    }
    if (!ready) {
        co_await restoreWait(ticket, pairing, token);
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await reconnectAttempt(ticket, pairing, token);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) reconnectFailed(ticket, pairing, token, failure);
}

// One reconnect attempt: the delay, the update policy, the previous control
// session closed and the helper listening again. Returns normally when the
// helper listens or the ticket went stale.
QCoro::Task<void> SessionLifecycle::reconnectAttempt(const Ticket& ticket, const HostConfiguration& pairing,
                                                     const platform::CancellationToken& token) {
    const auto valid = [&] { return ticketValid(ticket, pairing, token); };
    const auto validWithoutSession = [&] {
        if (!valid() || !activeSession().empty()) throw StaleAttempt();
    };
    co_await platform::Clock::current().pause(attemptDelay(ticket.attempt), token);
    if (!valid()) co_return;
    const QUrl website = endpointURL(pairing.Endpoint);
    const MacUpdatePolicy policy = co_await MacUpdatePolicy::fetch(website);
    if (!valid()) co_return;
    if (host_.connectionHeldByUpdate(policy)) co_return;
    validWithoutSession();
    const std::string revoked = sessionToRevoke();
    const std::string path = revoked.empty() ? "/api/device/disabled" : "/api/device/disconnect";
    const nlohmann::ordered_json body =
        revoked.empty() ? nlohmann::ordered_json::object() : nlohmann::ordered_json{{"session", revoked}};
    const auto reply = co_await postJSON(website, path, deviceEnvelope(pairing, path, body));
    requireControlSessionClosed(reply);
    sessionRevoked(revoked);
    validWithoutSession();
    host_.startListening(pairing);
    if (!valid()) {
        host_.stopListening();
        co_return;
    }
    host_.showListening("Access remains enabled. Waiting for a fresh authorized browser connection…");
}

void SessionLifecycle::reconnectFailed(const Ticket& ticket, const HostConfiguration& pairing,
                                       const platform::CancellationToken& token, std::exception_ptr failure) {
    if (!ticketValid(ticket, pairing, token)) return;
    host_.showUnavailable(ConnectionNotice::text(failure, ticket.attempt));
    restartListener(std::nullopt);
}

// A held cleanup or a refused readiness check: the owner is told the
// previous session is being restored. A Stop or a newer attempt made while
// the check ran has its own words, so a stale ticket writes nothing.
QCoro::Task<void> SessionLifecycle::restoreWait(Ticket ticket, HostConfiguration pairing, platform::CancellationToken token) {
    if (!ticketValid(ticket, pairing, token)) co_return;
    host_.showUnavailable(kRestoreWaitText);
    services_.sessionCapture->expireOverdueCapCutExit();
    if (!services_.sessionCapture->releasedCapCutCleanupReconcilable()) co_return;
    co_await platform::Clock::current().pause(kRestoreWaitPause, token);
    if (ticketValid(ticket, pairing, token)) restartListener(std::nullopt);
}

}  // namespace vantoro::shell
