#include "native/SpacesRuntime/PinnedFullscreenRun.h"

#include "native/SpacesRuntime/FullscreenRetirementReceipt.h"
#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/ReceiptFiles.h"
#include "native/SpacesRuntime/RunPaths.h"

namespace vantoro {

bool PinnedFullscreenRun::admits(const Table& table, const std::string& run) { return !table.empty() && table.contains(run); }

void PinnedFullscreenRun::refuse(const Table& table, const std::filesystem::path& directory) {
    if (!admits(table, RunPaths::standardized(directory).filename().string())) throw JournalError(JournalError::Case::invalidProof);
    ReceiptFiles::refuseUnjudged();
}

bool PinnedFullscreenRun::completed(const Table& table, const std::filesystem::path& directory, const char* name, bool withForeground) {
    if (!FullscreenRetirementReceipt::readIfPresent(directory, name, withForeground)) return false;
    NativeOwnedDisplayObservedRetirement::hostUUID();
    refuse(table, directory);
}

}  // namespace vantoro
