#pragma once

#include <stdexcept>
#include <string>

namespace vantoro {

// The application's user-facing error: a sentence shown to the owner, either
// as a plain message or as the reason an action was refused.
class MacError : public std::runtime_error {
public:
    enum class Case { message, refused };

    static MacError message(std::string text) { return MacError(Case::message, std::move(text)); }
    static MacError refused(std::string text) { return MacError(Case::refused, std::move(text)); }

    Case which() const { return which_; }
    // The carried sentence; also what() answers.
    std::string text() const { return what(); }
    bool operator==(const MacError& other) const { return which_ == other.which_ && text() == other.text(); }

private:
    MacError(Case which, std::string text) : std::runtime_error(std::move(text)), which_(which) {}
    Case which_;
};

}  // namespace vantoro
