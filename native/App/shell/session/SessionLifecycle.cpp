#include "native/App/shell/session/SessionLifecycle.h"

#include <algorithm>

#include "native/App/shell/session/SessionHost.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::shell {
namespace {

constexpr double kSystemStopWindowSeconds = 600;
constexpr size_t kSystemStopRecoveries = 2;

}  // namespace

void SessionLifecycle::beginSession(std::string session, int64_t offerUntil) {
    dropApplicationsPreparation();
    // A session that replaces another inherits none of its source transition.
    served_ = ServedSession{.session = std::move(session), .offerUntil = offerUntil};
}

std::string SessionLifecycle::closeFailedSession() {
    std::string ended = std::move(served_.session);
    if (!ended.empty()) sessionToRevoke_ = ended;
    ++operation_;
    endServedSession();
    return ended;
}

int64_t SessionLifecycle::beginAccess() {
    recoveryGate_.reset();
    return ++lifecycle_;
}

void SessionLifecycle::endAccess() {
    endServedSession();
    ++operation_;
    ++lifecycle_;
}

void SessionLifecycle::sessionRevoked(const std::string& revoked) {
    if (sessionToRevoke_ == revoked) sessionToRevoke_.clear();
}

void SessionLifecycle::startRecovery(platform::MainTask::Body body) {
    cancelRecovery();
    recoveryTask_ = platform::MainTask::start(std::move(body));
}

void SessionLifecycle::cancelRecovery() const {
    if (recoveryTask_) recoveryTask_->cancel();
}

void SessionLifecycle::endRecovery() {
    cancelRecovery();
    recoveryTask_.reset();
    recoveryGate_.reset();
}

bool SessionLifecycle::admitSystemStopRecovery(double now, const std::function<bool()>& permitted) {
    auto& restarts = systemStopRestarts_;
    restarts.erase(
        std::remove_if(restarts.begin(), restarts.end(), [now](double at) { return now - at >= kSystemStopWindowSeconds; }),
        restarts.end());
    if (!permitted() || restarts.size() >= kSystemStopRecoveries) return false;
    restarts.push_back(now);
    return true;
}

bool SessionLifecycle::beginDisplayPreparation() {
    if (served_.session.empty()) return false;
    served_.transitionPending = true;
    served_.preparationID = platform::Uuid::random().string();
    return true;
}

void SessionLifecycle::dropApplicationsPreparation() {
    applicationsPreparationUntil_ = 0;
    applicationsPreparedRequestId_.clear();
}

std::optional<bool> SessionLifecycle::readinessDisplayRequest() const {
    if (host_.displayRecovery().originalOnly) return false;
    return std::nullopt;
}

void SessionLifecycle::cancelFitRestore() {
    if (fitRestoreTask_) fitRestoreTask_->cancel();
    fitRestoreTask_.reset();
}

}  // namespace vantoro::shell
