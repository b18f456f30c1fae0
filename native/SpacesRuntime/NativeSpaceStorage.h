#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace vantoro {

class DurableJournal;

// The run directories under the Spaces run root: creating them and listing
// those that still need recovery.
namespace NativeSpaceStorage {

// A new, empty run directory named by a fresh upper-case UUID (0700). It takes
// no lock and writes nothing into it; creation errors are std::system_error.
std::filesystem::path newRun();

// The runs under `root` (or the run root) that still need recovery, in listing
// order: a teardown or navigation hold, a forward hold of the visit journals,
// or recoverable authority in the run's journal. Reads only; any error ends the
// listing with that error and no partial list.
std::vector<std::filesystem::path> recoverableRuns();
std::vector<std::filesystem::path> recoverableRuns(const std::filesystem::path& root);

// Whether the journal still holds authority its run's recovery must settle: an
// owned-display hold, an unrestored frame intent, an unsettled or leased move,
// or a confirmed forward move not yet reversed or relinquished. Errors of the
// reads are thrown.
bool hasRecoverableAuthority(const DurableJournal& journal);

// The run's existing journal, opened without creating anything; nothing when
// the run has no "intents.json" (it has recorded no effect). The directory
// must be a private directory (JournalError::unsafeStorage).
std::unique_ptr<DurableJournal> openRecordedJournal(const std::filesystem::path& run);

}  // namespace NativeSpaceStorage
}  // namespace vantoro
