#include "native/SpacesRuntime/RunReviewReceipts.h"

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/Ledger.h"
#include "native/SpacesRuntime/ReceiptFiles.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro::RunReviewReceipts {
namespace {

// A receipt this build cannot judge keeps the hold (see the header).
void requireAbsent(const std::filesystem::path& receipt) {
    JournalError::require(!SecureStorage::statNoFollow(receipt), JournalError::Case::unresolved);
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
    ReceiptFiles::refuseAnyPrefixed(directory, kConfirmedFramePrefix);
    return frames;
}

std::vector<FrameIntent> overlayClosureFrames(const std::filesystem::path& directory, const std::string&,
                                              std::vector<FrameIntent> frames) {
    ReceiptFiles::refuseAnyPrefixed(directory, kCurrentClosurePrefix);
    return frames;
}

std::vector<Intent> overlayClosureMoves(const std::filesystem::path& directory, const std::string& currentLedger) {
    Ledger ledger = Ledger::decode(currentLedger);
    ReceiptFiles::refuseAnyPrefixed(directory, kCurrentClosurePrefix);
    return std::move(ledger.intents);
}

}  // namespace vantoro::RunReviewReceipts
