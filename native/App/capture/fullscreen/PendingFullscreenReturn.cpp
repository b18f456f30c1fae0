#include "native/App/capture/fullscreen/PendingFullscreenReturn.h"

#include <utility>

#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro {

PendingFullscreenReturn::Renewal PendingFullscreenReturn::renew(const LocalSpaceAuthority& now, const AuthorityRead& authority) {
    if (now == local) return Renewal::ready;
    auto refreshed = session->refreshFullscreenReturn(plan, authority);
    if (!refreshed) {
        const bool inputSince = now.inputEpoch != local.inputEpoch;
        return inputSince && session->canDiscardFullscreenReturn(plan) ? Renewal::droppable : Renewal::needsReview;
    }
    plan = std::move(*refreshed);
    local = now;
    return Renewal::ready;
}

QCoro::Task<void> PendingFullscreenReturn::restore(AuthorityRead authority,
                                                   const NativeFullscreenTeardownJournal* teardown) const {
    return session->restoreFullscreenSource(plan, physical, std::move(authority), teardown);
}

}  // namespace vantoro
