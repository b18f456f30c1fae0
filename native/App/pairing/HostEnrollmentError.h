#pragma once

#include <exception>
#include <string>

namespace vantoro {

// Why a setup link or its browser cannot be approved. It carries no sentence
// of its own: what() is the generic description of its case.
class HostEnrollmentError : public std::exception {
public:
    enum class Case { invalidLink, expired, browserMismatch };

    explicit HostEnrollmentError(Case errorCase);

    Case errorCase() const { return case_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Case case_;
    std::string description_;
};

}  // namespace vantoro
