#pragma once

#include <exception>

namespace vantoro::platform {

// Whether `failure` holds an exception of type `Error` or one derived from it;
// false for no failure at all.
template <typename Error>
bool thrownAs(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace vantoro::platform
