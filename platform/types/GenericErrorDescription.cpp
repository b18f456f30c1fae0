#include "platform/types/GenericErrorDescription.h"

namespace vantoro::platform {

std::string genericErrorDescription(std::string_view type, int64_t code) {
    return "The operation could not be completed. (" + std::string(type) + " error " + std::to_string(code) + ".)";
}

}  // namespace vantoro::platform
