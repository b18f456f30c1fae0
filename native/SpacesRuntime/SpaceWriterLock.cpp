#include "native/SpacesRuntime/SpaceWriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/DesktopVisitJournal.h"
#include "native/SpacesRuntime/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/NativeSpaceFailure.h"
#include "native/SpacesRuntime/NativeSpaceStorage.h"
#include "native/SpacesRuntime/RunPaths.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro {
namespace {

using Optional = std::optional<std::string>;

[[noreturn]] void blocked() { throw NativeSpaceFailure(NativeSpaceFailure::Case::unknown); }

// Opens and locks ".effect-lock", never waiting: another holder, in this or
// any process, is refused at once (and a FIFO in its place is never waited on).
platform::FileDescriptor lockEffectFile(const std::filesystem::path& root) {
    platform::FileDescriptor fd(
        ::open((root / RunPaths::kEffectLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd) throw JournalError(JournalError::Case::unsafeStorage);
    struct stat status {};
    const bool safe = ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid() &&
                      status.st_nlink == 1 && (status.st_mode & 077) == 0;
    if (!safe || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) blocked();
    return fd;
}

struct ReviewPins {
    const Optional& retiringDisplayTeardown;
    const Optional& reviewingConfirmedDisplay;
    const Optional& reviewingNormalization;
    const Optional& reviewingSplit;
    const Optional& reviewingSourceEnded;

    int count() const {
        int given = 0;
        for (const Optional* pin : {&retiringDisplayTeardown, &reviewingConfirmedDisplay, &reviewingNormalization, &reviewingSplit,
                                    &reviewingSourceEnded}) {
            given += pin->has_value() ? 1 : 0;
        }
        return given;
    }
};

// Whether the run's display teardown holds; for the recovering run a review
// pin replaces the rule with the check it selects, which must pass.
bool teardownHolds(const std::filesystem::path& child, bool isRecovering, const std::optional<std::filesystem::path>& recovering,
                   const ReviewPins& pins) {
    if (isRecovering && pins.reviewingSourceEnded) {
        NativeFullscreenSourceEndedRetirementReview::requireOriginal(child, *pins.reviewingSourceEnded);
    } else if (isRecovering && pins.reviewingSplit) {
        NativeFullscreenSplitRetirementReview::requireOriginal(child, *pins.reviewingSplit);
    } else if (isRecovering && pins.reviewingNormalization) {
        NativeFullscreenNormalizationReview::requireOriginal(child, *pins.reviewingNormalization);
    } else if (isRecovering && pins.retiringDisplayTeardown) {
        NativeFullscreenTeardownJournal::requireRetirableOriginal(child, *pins.retiringDisplayTeardown);
    } else if (SpaceWriterLock::confirmedReviewApplies(child, recovering, pins.reviewingConfirmedDisplay)) {
        NativeFullscreenTeardownJournal::requireConfirmedReleasedOriginal(child, *pins.reviewingConfirmedDisplay);
    } else {
        return NativeFullscreenTeardownJournal::requiresHold(child);
    }
    return false;
}

bool ownedDisplayHolds(const std::filesystem::path& child) {
    const auto journal = NativeSpaceStorage::openRecordedJournal(child);
    return journal && journal->hasOwnedDisplayHold();
}

bool forwardHolds(const std::filesystem::path& child) {
    if (DesktopVisitJournal::requiresForwardHold(child)) return true;
    const auto journal = NativeSpaceStorage::openRecordedJournal(child);
    return journal && SpaceWriterLock::requiresForwardHold(*journal);
}

// Throws NativeSpaceFailure::unknown when `child` holds.
void inspectRun(const std::filesystem::path& child, const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings,
                const ReviewPins& pins) {
    const bool isRecovering = recovering && RunPaths::sameLocation(child, *recovering);
    if (teardownHolds(child, isRecovering, recovering, pins)) blocked();
    if (FullscreenNavigationJournal::requiresHold(child)) blocked();
    if (!isRecovering && ownedDisplayHolds(child)) blocked();
    if (allowDirtySiblings || isRecovering) return;
    if (forwardHolds(child)) blocked();
}

}  // namespace

SpaceWriterLock::~SpaceWriterLock() { release(); }

void SpaceWriterLock::release() {
    if (!fd_) return;
    ::flock(fd_.get(), LOCK_UN);
    fd_.reset();
}

std::filesystem::path SpaceWriterLock::root() {
    const std::filesystem::path path = RunPaths::rootLocation();
    // A root made meanwhile by another process is judged like any other.
    if (!SecureStorage::statNoFollow(path) && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "The Spaces run root could not be created");
    }
    SecureStorage::requirePrivateDirectory(path);
    return path;
}

void SpaceWriterLock::acquire(const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings,
                              const Optional& retiringDisplayTeardownSHA256, const Optional& reviewingConfirmedDisplaySHA256,
                              const Optional& reviewingNormalizationSHA256, const Optional& reviewingSplitSHA256,
                              const Optional& reviewingSourceEndedSHA256) {
    const ReviewPins pins{retiringDisplayTeardownSHA256, reviewingConfirmedDisplaySHA256, reviewingNormalizationSHA256,
                          reviewingSplitSHA256, reviewingSourceEndedSHA256};
    if (pins.count() > 1) throw JournalError(JournalError::Case::invalidProof);
    const std::filesystem::path runs = root();
    fd_ = lockEffectFile(runs);
    try {
        for (const auto& child : RunPaths::runEntries(runs)) inspectRun(child, recovering, allowDirtySiblings, pins);
    } catch (...) {
        release();
        throw;
    }
}

bool SpaceWriterLock::confirmedReviewApplies(const std::filesystem::path& child, const std::optional<std::filesystem::path>& directory,
                                             const std::optional<std::string>& sha256) {
    return sha256 && directory && RunPaths::sameLocation(child, *directory);
}

bool SpaceWriterLock::requiresForwardHold(const DurableJournal& journal) {
    try {
        const auto frames = journal.activeFrameIntents();
        journal.activeMoveIntents();
        if (journal.hasOwnedDisplayHold()) return true;
        for (const auto& intent : journal.intents()) {
            if (intent.phase == IntentPhase::prepared || intent.phase == IntentPhase::effectUnknown || intent.compatLease) return true;
        }
        for (const auto& frame : frames) {
            if (!frame.restored && frame.phase == IntentPhase::effectUnknown) return true;
        }
        return false;
    } catch (...) {
        return true;  // a hold that cannot be read out is a hold
    }
}

}  // namespace vantoro
