#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vantoro {

// A desktop census that held: what failed first, what failed while putting
// the display back, the Space the census started on and the one current now,
// and whether the last desktop selection may have happened.
class NativeDesktopCensusFailure : public std::exception {
public:
    // `primary` and `cleanup` are cut to 1,024 characters.
    NativeDesktopCensusFailure(std::string primary, std::string cleanup, uint64_t original, uint64_t current, bool unknown);

    const std::string& primary() const { return primary_; }
    const std::string& cleanup() const { return cleanup_; }
    uint64_t original() const { return original_; }
    uint64_t current() const { return current_; }
    bool unknown() const { return unknown_; }

    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string primary_;
    std::string cleanup_;
    uint64_t original_;
    uint64_t current_;
    bool unknown_;
    std::string description_;
};

}  // namespace vantoro
