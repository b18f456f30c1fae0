#include "platform/types/ExceptionDescription.h"

namespace vantoro::platform {

std::string exceptionDescription(const std::exception_ptr& failure, const char* otherwise) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return otherwise;
    }
}

}  // namespace vantoro::platform
