#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"

namespace vantoro {

void PhysicalDisplayRecoveryPolicy::noteSessionFailure(SessionFailureReason reason) {
    switch (reason) {
        case SessionFailureReason::canvasContainment:
        case SessionFailureReason::canvasTransition:
        case SessionFailureReason::captureFailure:
        case SessionFailureReason::captureStart: originalOnly = true; return;
        default: return;
    }
}

PhysicalDisplayRecoveryPolicy::Dictionary PhysicalDisplayRecoveryPolicy::preparationDisplay(const Dictionary& request,
                                                                                            Session session) const {
    return session == Session::fresh ? request : resolve(request);
}

PhysicalDisplayRecoveryPolicy::Dictionary PhysicalDisplayRecoveryPolicy::resolve(const Dictionary& request) const {
    return originalOnly ? DisplayRequest::with(request, "virtual", false) : request;
}

}  // namespace vantoro
