#pragma once

#include <exception>
#include <string>

namespace vantoro {

// The error of the durable journals, the writer lock and run storage, the
// reviews and the retirements. Callers decide on the case, never on text; a
// storage failure also says which step failed and why ("durability (fileSync:
// Input/output error (errno 5))"), for the people who read the logs.
class JournalError : public std::exception {
public:
    enum class Case { unsafeStorage, durability, corrupt, unresolved, recoveryOnly, unqualified, invalidProof, bound };

    explicit JournalError(Case value) : value_(value) {}
    // `detail` names the failed step and its error; what() shows it after the case.
    JournalError(Case value, const std::string& detail);

    // Throws a JournalError of `failure` unless `condition` holds.
    static void require(bool condition, Case failure) {
        if (!condition) throw JournalError(failure);
    }

    Case value() const { return value_; }
    const char* what() const noexcept override;

    bool operator==(const JournalError& other) const { return value_ == other.value_; }
    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
    std::string description_;
};

const char* name(JournalError::Case value);

}  // namespace vantoro
