#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenReturnPlan.h"
#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

class NativeFullscreenTeardownJournal;
class NativeSpacesSession;

// A fullscreen source's way back, captured at stop while the displays still
// mirror and kept, across held cleanups, until the return is proven or
// permitted to be dropped.
struct PendingFullscreenReturn {
    using AuthorityRead = std::function<Authority()>;

    // What the return may do under the local authority of the moment.
    enum class Renewal {
        // Its plan stands under that authority, as it was or made afresh.
        ready,
        // Local input since the plan was made lets it be dropped with no effect.
        droppable,
        // Neither: it waits for a review.
        needsReview,
    };

    // The Spaces run that journals the return.
    std::shared_ptr<NativeSpacesSession> session;
    NativeFullscreenReturnPlan plan;
    // The display the source comes back to.
    uint32_t physical = 0;
    // The authority the plan was last made under.
    LocalSpaceAuthority local;

    // Brings the plan under `now` (as `authority` reads it) when it was made
    // under another; changes nothing unless it answers `ready`.
    Renewal renew(const LocalSpaceAuthority& now, const AuthorityRead& authority);
    // The journaled return of the source to `physical`, under `teardown`'s
    // lock when the display teardown runs it.
    QCoro::Task<void> restore(AuthorityRead authority, const NativeFullscreenTeardownJournal* teardown) const;
};

}  // namespace vantoro
