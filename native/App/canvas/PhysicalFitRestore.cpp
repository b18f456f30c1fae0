#include "native/App/canvas/PhysicalFitRestore.h"

namespace vantoro {

std::optional<PhysicalFitRestore::Trigger> PhysicalFitRestore::triggerOf(int64_t rawValue) {
    if (rawValue < int64_t(Trigger::unlock) || rawValue > int64_t(Trigger::firstPicture)) return std::nullopt;
    return Trigger(rawValue);
}

std::optional<PhysicalFitRestore::Trigger> PhysicalFitRestore::fallback(const Dictionary& display, const std::string& session,
                                                                        FallbackReasons reasons) {
    pending.reset();
    if (session.empty() || DisplayRequest::boolean(display, "virtual") != true) return std::nullopt;
    const bool wasLocked = reasons.startedLocked || reasons.locked;
    if (!wasLocked && !reasons.cancelledByLocalInput && !reasons.firstPicture && !reasons.restoreFailed) return std::nullopt;
    if (attemptSession != session) {
        attemptSession = session;
        attempts = localInputRetries = 0;
    }
    // Local input that cancelled a restore gives its attempt back, a bounded number of times.
    if (reasons.cancelledByLocalInput && attempts > 0 && localInputRetries < localInputRefunds) {
        --attempts;
        ++localInputRetries;
    }
    if (attempts >= restoresPerSession) return std::nullopt;
    Trigger trigger = Trigger::localInputQuiet;
    if (wasLocked) {
        trigger = Trigger::unlock;
    } else if (!reasons.cancelledByLocalInput && reasons.firstPicture && !reasons.restoreFailed) {
        trigger = Trigger::firstPicture;
    }
    pending = Pending{session, DisplayRequest::with(display, "requestId", ""), trigger};
    if (reasons.locked) return std::nullopt;
    return trigger;
}

std::optional<PhysicalFitRestore::Dictionary> PhysicalFitRestore::take(const std::string& session) {
    std::optional<Pending> taken = std::move(pending);
    pending.reset();
    if (!taken || taken->session != session || attemptSession != session || attempts >= restoresPerSession) return std::nullopt;
    ++attempts;
    return std::move(taken->display);
}

}  // namespace vantoro
