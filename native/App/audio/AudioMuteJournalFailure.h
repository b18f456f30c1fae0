#pragma once

#include <exception>
#include <string>

namespace vantoro {

// The audio mute journal's refusal. `held`: the journal does not prove what
// was asked (a value, a missing or extra file, a mismatch, a busy lock, a
// process that is not the one recorded); `storage`: the storage is not in
// its safe state (owner, type, mode, links, size, a file that changed while
// read, bytes that are not canonical, a failed create or sync). Either way
// the files stay as they are for local review. `detail` names the check, for
// the logs; callers decide on the case.
class AudioMuteJournalFailure : public std::exception {
public:
    enum class Case { held, storage };

    explicit AudioMuteJournalFailure(Case value, std::string detail = {});

    Case value() const { return value_; }
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(Case other) const { return value_ == other; }

    static void require(bool condition, Case failure, const char* detail) {
        if (!condition) throw AudioMuteJournalFailure(failure, detail);
    }

private:
    Case value_;
    std::string description_;
};

}  // namespace vantoro
