#include "native/SpacesRuntime/RunReviewReceipts.h"

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/Ledger.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro::RunReviewReceipts {
namespace {

// A receipt this build cannot judge keeps the hold (see the header).
void requireAbsent(const std::filesystem::path& receipt) {
    JournalError::require(!SecureStorage::statNoFollow(receipt), JournalError::Case::unresolved);
}

void requireNoneNamed(const std::filesystem::path& directory, const std::string& prefix) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        JournalError::require(entry.path().filename().string().rfind(prefix, 0) != 0, JournalError::Case::unresolved);
    }
}

}  // namespace

std::vector<FrameIntent> baseActiveFrames(const std::filesystem::path& directory, const std::string& currentLedger) {
    const Ledger ledger = Ledger::decode(currentLedger);
    requireAbsent(directory / kOriginalFrame);
    requireAbsent(directory / kClosedFrame);
    return ledger.frameIntents();
}

std::vector<FrameIntent> overlayConfirmedFrames(const std::filesystem::path& directory, const std::string&,
                                                std::vector<FrameIntent> frames) {
    requireNoneNamed(directory, kConfirmedFramePrefix);
    return frames;
}

std::vector<FrameIntent> overlayClosureFrames(const std::filesystem::path& directory, const std::string&,
                                              std::vector<FrameIntent> frames) {
    requireNoneNamed(directory, kCurrentClosurePrefix);
    return frames;
}

std::vector<Intent> overlayClosureMoves(const std::filesystem::path& directory, const std::string& currentLedger) {
    Ledger ledger = Ledger::decode(currentLedger);
    requireNoneNamed(directory, kCurrentClosurePrefix);
    return std::move(ledger.intents);
}

}  // namespace vantoro::RunReviewReceipts
