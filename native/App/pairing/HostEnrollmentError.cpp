#include "native/App/pairing/HostEnrollmentError.h"

#include "platform/types/GenericErrorDescription.h"

namespace vantoro {

HostEnrollmentError::HostEnrollmentError(Case errorCase)
    : case_(errorCase), description_(platform::genericErrorDescription("HostEnrollmentError", static_cast<int>(errorCase))) {}

}  // namespace vantoro
