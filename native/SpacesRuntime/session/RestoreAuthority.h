#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The authority of one restore. The caller's local authority is honoured for
// 120 seconds from admission and never longer: every later read goes
// through the bounded authority, which answers nothing from then on. The
// effect authority is the bounded authority's answer taken once before the
// first effect work; every effect of the restore needs a fresh answer equal
// to it, the session's deadline not reached and the task not cancelled.
// No deadline the restore sets ever passes the expiry.
class RestoreAuthority {
public:
    using LocalAuthority = std::function<std::optional<LocalSpaceAuthority>()>;
    using Valid = std::function<bool()>;

    static constexpr double kWindowSeconds = 120;
    static constexpr double kAdmissionBudgetSeconds = 30;

    // Reads the uptime now: the expiry is 120 seconds later.
    RestoreAuthority(SessionActivity& activity, LocalAuthority local, platform::CancellationToken cancellation);

    // The caller's local authority until the expiry, nothing from then on.
    std::optional<LocalSpaceAuthority> bounded() const;
    // The bounded authority as an Authority: no lease when it answers nothing.
    Authority current() const { return LocalSpaceAuthority::authorityOf(bounded()); }
    // Takes the effect authority; NativeSpaceFailure::cancelled when the
    // bounded authority answers nothing.
    void takeEffectAuthority();
    const Authority& effect() const { return effect_; }

    // Plain validity: not cancelled, before the session's deadline, and the
    // bounded authority still the effect authority.
    bool valid() const;
    Valid plainValidity() const;
    // Plain validity with the display's current Space still `space`.
    Valid onSpace(uint32_t display, uint64_t space) const;

    // The admission's deadline: 30 seconds, cut at the expiry.
    void startAdmissionBudget();
    // A phase's deadline (PhaseBudget of the display's ordinary Spaces and the
    // phase's items), cut at the expiry.
    void startPhaseBudget(size_t ordinarySpaces, size_t items);

    const platform::CancellationToken& cancellation() const { return cancellation_; }

private:
    void startBudget(double seconds);

    SessionActivity& activity_;
    LocalAuthority local_;
    platform::CancellationToken cancellation_;
    double expiry_;
    Authority effect_;
};

}  // namespace vantoro
