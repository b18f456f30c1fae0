#pragma once

#include <exception>
#include <string>

#include "platform/encoding/DecodingError.h"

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

    // Runs `decode`, a reader of a stored journal's bytes: a malformed
    // document (platform::DecodingError) is the journal's own `corrupt`, so
    // every reader of a run sees one kind of error for a damaged journal.
    template <typename Decode>
    static auto corruptUnlessDecoded(Decode&& decode) -> decltype(decode()) {
        try {
            return decode();
        } catch (const platform::DecodingError&) {
            throw JournalError(Case::corrupt);
        }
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
