#include "native/SpacesRuntime/NativeSpaceStorage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/DesktopVisitJournal.h"
#include "native/SpacesRuntime/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/RunPaths.h"
#include "native/SpacesRuntime/SecureStorage.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "platform/Uuid.h"

namespace vantoro::NativeSpaceStorage {
namespace {

bool owesRecovery(const std::filesystem::path& run) {
    if (NativeFullscreenTeardownJournal::requiresHold(run) || FullscreenNavigationJournal::requiresHold(run) ||
        DesktopVisitJournal::requiresForwardHold(run)) {
        return true;
    }
    const auto journal = openRecordedJournal(run);
    return journal && hasRecoverableAuthority(*journal);
}

// A confirmed forward move that is still owed its reverse.
bool owedMove(const Intent& move, const std::vector<Intent>& active) {
    if (move.phase != IntentPhase::confirmed || !move.command.isMove() || move.reverseOf || move.relinquished.value_or(false)) return false;
    return std::none_of(active.begin(), active.end(), [&](const Intent& other) { return other.reverseOf == move.id; });
}

}  // namespace

std::filesystem::path newRun() {
    const std::filesystem::path run = SpaceWriterLock::root() / platform::Uuid::random().string();
    if (::mkdir(run.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category(), "The run directory could not be created");
    return run;
}

std::vector<std::filesystem::path> recoverableRuns() { return recoverableRuns(SpaceWriterLock::root()); }

std::vector<std::filesystem::path> recoverableRuns(const std::filesystem::path& root) {
    NativeFullscreenTeardownJournal::validateStorageDirectory(root);
    std::vector<std::filesystem::path> runs;
    for (const auto& run : RunPaths::runEntries(root)) {
        if (owesRecovery(run)) runs.push_back(run);
    }
    return runs;
}

bool hasRecoverableAuthority(const DurableJournal& journal) {
    if (journal.hasOwnedDisplayHold()) return true;
    const auto frames = journal.activeFrameIntents();
    if (std::any_of(frames.begin(), frames.end(), [](const FrameIntent& frame) { return !frame.restored; })) return true;
    const auto moves = journal.activeMoveIntents();
    return std::any_of(moves.begin(), moves.end(), [&](const Intent& move) {
        return move.phase == IntentPhase::prepared || move.phase == IntentPhase::effectUnknown || move.compatLease.has_value() ||
               owedMove(move, moves);
    });
}

std::unique_ptr<DurableJournal> openRecordedJournal(const std::filesystem::path& run) {
    SecureStorage::requirePrivateDirectory(run);
    if (!SecureStorage::statNoFollow(run / DurableJournal::kFileName)) return nullptr;
    return std::make_unique<DurableJournal>(run, true);
}

}  // namespace vantoro::NativeSpaceStorage
