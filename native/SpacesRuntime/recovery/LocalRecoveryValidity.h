#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The window of one local recovery operation: the operator's authority as it
// stood at the start, a budget of system uptime from the start, and the
// task's cancellation. `valid()` is the test every step asks before it goes on.
class LocalRecoveryValidity {
public:
    using LocalAuthority = std::function<std::optional<LocalSpaceAuthority>()>;

    // Takes the initial authority (JournalError::invalidProof without one)
    // and the start uptime.
    LocalRecoveryValidity(LocalAuthority localAuthority, double budgetSeconds, platform::CancellationToken cancellation);

    const LocalSpaceAuthority& initial() const { return initial_; }
    // Within the budget, not cancelled, and the authority unchanged.
    bool valid() const;
    // The authority handed on to a move: the initial one while valid(), nothing after.
    std::optional<LocalSpaceAuthority> moveAuthority() const;
    // Throws JournalError(`refusal`) unless valid().
    void require(JournalError::Case refusal) const;

    // A pin is 64 lower-case hexadecimal digits.
    static bool isDigest(const std::string& text);
    // The run directory of `run` under the Spaces run root.
    static std::filesystem::path runDirectory(const platform::Uuid& run);
    // The hash of the journal's persisted bytes; nothing without them.
    static std::optional<std::string> digestOf(const DurableJournal& journal);
    // Opens the run's existing journal (its errors pass through) and checks
    // its bytes hash to `pin`: JournalError(`refusal`) otherwise.
    static void requirePinned(const std::filesystem::path& directory, const std::string& pin, JournalError::Case refusal);

private:
    LocalAuthority localAuthority_;
    LocalSpaceAuthority initial_;
    double deadline_;
    platform::CancellationToken cancellation_;
};

}  // namespace vantoro
