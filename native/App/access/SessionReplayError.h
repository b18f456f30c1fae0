#pragma once

#include <stdexcept>

namespace vantoro {

// Replay protection failed. Carries no sentence: the callers choose the words
// the owner sees.
class SessionReplayError : public std::runtime_error {
public:
    enum class Case { invalidEvidence, clockRollback, configurationLimit };

    explicit SessionReplayError(Case which) : std::runtime_error(name(which)), which_(which) {}
    Case which() const { return which_; }
    bool operator==(const SessionReplayError& other) const { return which_ == other.which_; }

    static const char* name(Case which);

private:
    Case which_;
};

}  // namespace vantoro
