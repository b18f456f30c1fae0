#include "native/App/access/AccessIdleSleepGuard.h"

#include <exception>

#include "platform/mac/PowerManagement.h"

namespace vantoro {

namespace power = platform::PowerManagement;

AccessIdleSleepGuard::AccessIdleSleepGuard()
    : AccessIdleSleepGuard(
          [] {
              const auto result = power::createAssertion(power::kPreventUserIdleSystemSleep, "Vantoro remote Access enabled");
              return Created{result.status, result.id};
          },
          [](uint32_t id) { return power::releaseAssertion(id); }) {}

AccessIdleSleepGuard::AccessIdleSleepGuard(Create create, Release release)
    : create_(std::move(create)), release_(std::move(release)) {}

AccessIdleSleepGuard::~AccessIdleSleepGuard() {
    try {
        end();
    } catch (const std::exception&) {
        // Nothing can report it any more, whatever refused the release; the
        // assertion ends with the process.
    }
}

void AccessIdleSleepGuard::begin() {
    std::lock_guard guard(lock_);
    if (releaseFailure_) throw Failure(*releaseFailure_);
    if (assertion_) return;
    const Created created = create_();
    if (created.status != power::kSuccess) throw Failure(created.status);
    if (created.assertion == 0) throw Failure(power::kError);
    assertion_ = created.assertion;
}

void AccessIdleSleepGuard::end() {
    std::lock_guard guard(lock_);
    if (!assertion_) return;
    const int32_t status = release_(*assertion_);
    if (status != power::kSuccess) {
        releaseFailure_ = status;
        throw Failure(status);
    }
    assertion_.reset();
    releaseFailure_.reset();
}

std::optional<uint32_t> AccessIdleSleepGuard::assertion() const {
    std::lock_guard guard(lock_);
    return assertion_;
}

std::optional<int32_t> AccessIdleSleepGuard::releaseFailure() const {
    std::lock_guard guard(lock_);
    return releaseFailure_;
}

}  // namespace vantoro
