#pragma once

#include <exception>
#include <string>

namespace vantoro::testing {

// The message `error` carries, empty for no error.
inline std::string messageOf(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

}  // namespace vantoro::testing
