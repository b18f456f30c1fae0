#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"

namespace vantoro {

class DurableJournal;

// The single-writer lock over all Spaces runs: an exclusive, non-blocking
// flock on ".effect-lock" in the run root, held from a successful `acquire`
// until the object is destroyed. Taking it is also when every run is
// inspected: a run whose journals still hold an effect of unknown outcome
// refuses the lock, so nothing new happens on the desktop until that run is
// recovered, reviewed or retired.
//
// Scanning a run never creates or changes a file in it: a run without
// "intents.json" has recorded no effect and holds nothing through its journal.
class SpaceWriterLock {
public:
    SpaceWriterLock() = default;
    SpaceWriterLock(const SpaceWriterLock&) = delete;
    SpaceWriterLock& operator=(const SpaceWriterLock&) = delete;
    // Releases the lock when held.
    ~SpaceWriterLock();

    // "VantoroNativeSpaces" in this user's Application Support, created (0700,
    // without intermediate directories) when absent; its creation error is
    // thrown as std::system_error. JournalError::unsafeStorage unless it is a
    // directory (not a link) of this user without group or other bits.
    static std::filesystem::path root();

    // Takes the lock or throws holding nothing. `recovering` is the run the
    // caller works on; `allowDirtySiblings` lets it proceed while other runs
    // owe restorations (their teardown, navigation and owned-display holds
    // still block). At most one review pin may be given (JournalError::
    // invalidProof otherwise): it replaces the teardown hold rule of the
    // recovering run by the pinned check it selects. A busy lock, an unsafe
    // lock file and a holding run are NativeSpaceFailure::unknown; an error of
    // a reader or a pinned check is thrown as it is.
    void acquire(const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings,
                 const std::optional<std::string>& retiringDisplayTeardownSHA256 = std::nullopt,
                 const std::optional<std::string>& reviewingConfirmedDisplaySHA256 = std::nullopt,
                 const std::optional<std::string>& reviewingNormalizationSHA256 = std::nullopt,
                 const std::optional<std::string>& reviewingSplitSHA256 = std::nullopt,
                 const std::optional<std::string>& reviewingSourceEndedSHA256 = std::nullopt);

    bool held() const { return fd_.isOpen(); }

    // Whether a confirmed-release review pin applies to `child`: a pin and a
    // directory are given and name the same location (standardised, links
    // not resolved).
    static bool confirmedReviewApplies(const std::filesystem::path& child, const std::optional<std::filesystem::path>& directory,
                                       const std::optional<std::string>& sha256);
    // Whether a journal still holds effects forward: an unsettled or leased
    // intent, an unknown frame write, an owned-display hold, or any error
    // while reading them. Never throws.
    static bool requiresForwardHold(const DurableJournal& journal);

private:
    void release();

    platform::FileDescriptor fd_;
};

}  // namespace vantoro
