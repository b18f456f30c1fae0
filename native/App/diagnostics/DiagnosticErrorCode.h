#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vantoro {

// An error as the numeric diagnostics see it: a domain and a code, the way
// the system's error object reports them. The one table of every error type
// of the project: an enumeration's code is its case's position (or its fixed
// raw value where it has one), a session failure is "VantoroSession" with
// the reason's raw value, a system error gives its errno, and an error
// without cases (a cancellation, a decoding error) has code 1.
struct DiagnosticErrorCode {
    std::string domain;
    int64_t code = 0;

    bool operator==(const DiagnosticErrorCode&) const = default;

    static DiagnosticErrorCode of(const std::exception_ptr& error);
    // Whether `error` is a task's cancellation.
    static bool isCancellation(const std::exception_ptr& error);
};

}  // namespace vantoro
