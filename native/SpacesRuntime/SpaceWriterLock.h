#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "native/SpacesRuntime/runs/WriterLockReviewPin.h"
#include "platform/files/FileDescriptor.h"

namespace vantoro {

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

    // Takes the lock or throws holding nothing. Every run is asked whether it
    // refuses a new writer (see RunHolds::refusesWriter): `recovering` is the
    // run the caller works on; `allowDirtySiblings` lets it proceed while other
    // runs owe restorations (their teardown, navigation and owned-display
    // holds still block); `pin` names the one review the lock is taken for,
    // whose pinned check replaces the teardown hold rule of the recovering run.
    // A busy lock, an unsafe lock file and a holding run are
    // NativeSpaceFailure::unknown; an error of a reader or a pinned check is
    // thrown as it is.
    void acquire(const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings,
                 const std::optional<WriterLockReviewPin>& pin = std::nullopt);

    // Takes the lock for the display teardown of `run` (the run under
    // recovery, no dirty siblings, no pin); it is held until the last copy of
    // the result is dropped. The teardown journal, which the lock's own run
    // scan reads, receives it this way rather than reaching up for it.
    static std::shared_ptr<void> acquireForTeardown(const std::filesystem::path& run);

    bool held() const { return fd_.isOpen(); }

private:
    void release();

    platform::FileDescriptor fd_;
};

}  // namespace vantoro
