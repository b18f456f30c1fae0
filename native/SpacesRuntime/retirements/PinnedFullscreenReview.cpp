#include "native/SpacesRuntime/retirements/PinnedFullscreenReview.h"

#include <utility>

#include "native/SpacesRuntime/retirements/FullscreenRetirementReceipt.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

namespace vantoro {

PinnedFullscreenReview::PinnedFullscreenReview(const char* receiptName, Foreground foreground, PinnedFullscreenRun::Table table)
    : receiptName_(receiptName), foreground_(foreground), table_(std::move(table)) {}

bool PinnedFullscreenReview::admitsRun(const std::string& run) const { return !table_.empty() && table_.contains(run); }

void PinnedFullscreenReview::requireOriginal(const std::filesystem::path& directory, const std::string&) const { refuse(directory); }

bool PinnedFullscreenReview::completed(const std::filesystem::path& directory) const {
    if (!FullscreenRetirementReceipt::readIfPresent(directory, receiptName_, foreground_ == Foreground::recorded)) return false;
    ReceiptFiles::hostUUID();
    refuse(directory);
}

void PinnedFullscreenReview::refuse(const std::filesystem::path& directory) const {
    if (!admitsRun(RunPaths::standardized(directory).filename().string())) throw JournalError(JournalError::Case::invalidProof);
    ReceiptFiles::refuseUnjudged();
}

}  // namespace vantoro
