#include "native/App/diagnostics/SessionFailureError.h"

#include "platform/types/GenericErrorDescription.h"

namespace vantoro {

SessionFailureError::SessionFailureError(SessionFailureReason reason)
    : std::runtime_error(platform::genericErrorDescription("VantoroSession", static_cast<int64_t>(reason))), reason_(reason) {}

}  // namespace vantoro
