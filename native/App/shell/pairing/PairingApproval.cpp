#include "native/App/shell/pairing/PairingApproval.h"

#include "platform/encoding/Base64.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::shell {

std::string PairingApproval::fingerprint(const std::string& browserKey) {
    const auto bytes = platform::Base64::decodeEitherAlphabet(browserKey);
    if (!bytes) return "Unavailable";
    return platform::Sha256::toHex(platform::Sha256::digest(*bytes)).substr(0, 16);
}

std::optional<AccountBinding> PairingApproval::bindingFor(const std::optional<AccountBinding>& saved) const {
    return pendingBinding_ ? pendingBinding_ : saved;
}

void PairingApproval::linkPhone(AccountBinding binding) {
    pendingBinding_ = std::move(binding);
    lastApproved_ = false;
}

bool PairingApproval::takeAccessResume() {
    if (!resumeAccess_ || running_) return false;
    resumeAccess_ = false;
    return true;
}

void PairingApproval::startConnect(platform::MainTask::Body body) {
    if (connectTask_) return;
    platform::MainTask task = platform::MainTask::start(std::move(body));
    if (!task.isFinished()) connectTask_ = task;
}

void PairingApproval::cancelConnect() const {
    if (connectTask_) connectTask_->cancel();
}

void PairingApproval::cancelIdentityRetry() const {
    if (identityRetry_) identityRetry_->cancel();
}

}  // namespace vantoro::shell
