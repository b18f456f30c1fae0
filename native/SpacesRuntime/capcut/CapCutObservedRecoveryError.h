#pragma once

#include <exception>
#include <string>

namespace vantoro {

// What the observed-recovery review found wrong on the desktop, by code, so an
// operator can tell a display problem (101), a process or Space problem (102)
// and a window-frame problem (103) apart. It carries no other detail; its
// description is the generic one of an error of its domain and code.
class CapCutObservedRecoveryError : public std::exception {
public:
    enum class Code : int { display = 101, processOrSpace = 102, windowFrame = 103 };

    static constexpr const char* kDomain = "VantoroCapCutObservedRecovery";

    explicit CapCutObservedRecoveryError(Code code);

    // Throws an error of `code` unless `condition` holds.
    static void require(bool condition, Code code) {
        if (!condition) throw CapCutObservedRecoveryError(code);
    }

    Code code() const { return code_; }
    // "The operation could not be completed. (VantoroCapCutObservedRecovery error 101.)"
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Code code_;
    std::string description_;
};

}  // namespace vantoro
