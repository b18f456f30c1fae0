#pragma once

#include <stdexcept>
#include <string>

namespace vantoro::sim {

// What the simulated Mac refuses. `invalid` is a malformed request (a bad
// value, an unknown command), `notFound` names something the machine does not
// have, `corrupt` is a state file that cannot be read (left as it is for
// review), `io` a state directory that cannot be used.
class SimError : public std::runtime_error {
public:
    enum class Case { invalid, notFound, corrupt, io };

    SimError(Case which, const std::string& message) : std::runtime_error(message), case_(which) {}
    Case which() const { return case_; }

private:
    Case case_;
};

}  // namespace vantoro::sim
