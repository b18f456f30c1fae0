#include "native/SpacesRuntime/session/RestoreAuthority.h"

#include <algorithm>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/operations/PhaseBudget.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

RestoreAuthority::RestoreAuthority(SessionActivity& activity, LocalAuthority local, platform::CancellationToken cancellation)
    : activity_(activity),
      local_(std::move(local)),
      cancellation_(std::move(cancellation)),
      expiry_(platform::Clock::current().uptimeSeconds() + kWindowSeconds) {}

std::optional<LocalSpaceAuthority> RestoreAuthority::bounded() const {
    if (platform::Clock::current().uptimeSeconds() >= expiry_) return std::nullopt;
    return local_();
}

void RestoreAuthority::takeEffectAuthority() {
    const auto initial = bounded();
    NativeSpaceFailure::require(initial.has_value(), NativeSpaceFailure::Case::cancelled);
    effect_ = LocalSpaceAuthority::authorityOf(initial);
}

bool RestoreAuthority::valid() const {
    return activity_.allows(
        effect_, [this] { return current(); }, cancellation_);
}

RestoreAuthority::Valid RestoreAuthority::plainValidity() const {
    return [this] { return valid(); };
}

RestoreAuthority::Valid RestoreAuthority::onSpace(uint32_t display, uint64_t space) const {
    return [this, display, space] { return valid() && VTNativeSpaceBridge::currentSpace(display) == space; };
}

void RestoreAuthority::startAdmissionBudget() { startBudget(kAdmissionBudgetSeconds); }

void RestoreAuthority::startPhaseBudget(size_t ordinarySpaces, size_t items) {
    startBudget(PhaseBudget::seconds(ordinarySpaces, items));
}

void RestoreAuthority::startBudget(double seconds) {
    activity_.deadline = std::min(platform::Clock::current().uptimeSeconds() + seconds, expiry_);
}

}  // namespace vantoro
