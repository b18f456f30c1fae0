#pragma once

#include <exception>

namespace vantoro {

// The error of the durable journals, the writer lock and run storage, the
// reviews and the retirements. It carries only its case: callers decide on the
// case, never on text.
class JournalError : public std::exception {
public:
    enum class Case { unsafeStorage, durability, corrupt, unresolved, recoveryOnly, unqualified, invalidProof, bound };

    explicit JournalError(Case value) : value_(value) {}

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
};

const char* name(JournalError::Case value);

}  // namespace vantoro
