#include "native/App/pairing/HostEnrollmentError.h"

namespace vantoro {

HostEnrollmentError::HostEnrollmentError(Case errorCase)
    : case_(errorCase),
      description_("The operation could not be completed. (HostEnrollmentError error " +
                   std::to_string(static_cast<int>(errorCase)) + ".)") {}

}  // namespace vantoro
