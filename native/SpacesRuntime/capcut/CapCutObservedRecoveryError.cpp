#include "native/SpacesRuntime/capcut/CapCutObservedRecoveryError.h"

namespace vantoro {

CapCutObservedRecoveryError::CapCutObservedRecoveryError(Code code)
    : code_(code),
      description_(std::string("The operation could not be completed. (") + kDomain + " error " +
                   std::to_string(static_cast<int>(code)) + ".)") {}

}  // namespace vantoro
