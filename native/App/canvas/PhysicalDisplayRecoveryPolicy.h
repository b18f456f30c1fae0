#pragma once

#include "native/App/access/SessionFailureReason.h"
#include "native/App/canvas/DisplayRequest.h"

namespace vantoro {

// Keeps the later display requests of a connection on the physical display
// after a session failed for a canvas or capture reason. Value type held by
// the application delegate; the capture start of a fresh signed session, and
// every successful start, clear `originalOnly` themselves.
struct PhysicalDisplayRecoveryPolicy {
    using Dictionary = DisplayRequest::Dictionary;

    enum class Session { fresh, continuing };

    bool originalOnly = false;

    bool operator==(const PhysicalDisplayRecoveryPolicy&) const = default;

    // A signed session begins; the flag is left to the capture start.
    void beginSignedSession() {}
    // A session failure for a canvas or capture reason sets `originalOnly`;
    // any other reason leaves it as it is.
    void noteSessionFailure(SessionFailureReason reason);

    // The request to prepare a capture with: unchanged for a fresh session,
    // else on the physical display while `originalOnly` holds.
    Dictionary preparationDisplay(const Dictionary& request, Session session) const;
    // The request on the physical display while `originalOnly` holds, else unchanged.
    Dictionary resolve(const Dictionary& request) const;
};

}  // namespace vantoro
