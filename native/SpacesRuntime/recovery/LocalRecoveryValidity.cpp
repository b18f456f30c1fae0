#include "native/SpacesRuntime/recovery/LocalRecoveryValidity.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/Sha256.h"

namespace vantoro {
namespace {

double uptime() { return platform::Clock::current().uptimeSeconds(); }

}  // namespace

LocalRecoveryValidity::LocalRecoveryValidity(LocalAuthority localAuthority, double budgetSeconds,
                                             platform::CancellationToken cancellation)
    : localAuthority_(std::move(localAuthority)), cancellation_(std::move(cancellation)) {
    const auto local = localAuthority_ ? localAuthority_() : std::nullopt;
    JournalError::require(local.has_value(), JournalError::Case::invalidProof);
    initial_ = *local;
    deadline_ = uptime() + budgetSeconds;
}

bool LocalRecoveryValidity::valid() const {
    return uptime() < deadline_ && !cancellation_.isCancelled() && localAuthority_() == std::optional(initial_);
}

std::optional<LocalSpaceAuthority> LocalRecoveryValidity::moveAuthority() const {
    return valid() ? std::optional(initial_) : std::nullopt;
}

void LocalRecoveryValidity::require(JournalError::Case refusal) const { JournalError::require(valid(), refusal); }

bool LocalRecoveryValidity::isDigest(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::filesystem::path LocalRecoveryValidity::runDirectory(const platform::Uuid& run) { return RunPaths::root() / run.string(); }

std::optional<std::string> LocalRecoveryValidity::digestOf(const DurableJournal& journal) {
    const auto bytes = journal.persisted();
    return bytes ? std::optional(platform::Sha256::hex(*bytes)) : std::nullopt;
}

void LocalRecoveryValidity::requirePinned(const std::filesystem::path& directory, const std::string& pin,
                                          JournalError::Case refusal) {
    const DurableJournal journal(directory, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
    JournalError::require(digestOf(journal) == pin, refusal);
}

}  // namespace vantoro
