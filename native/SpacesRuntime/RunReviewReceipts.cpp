#include "native/SpacesRuntime/RunReviewReceipts.h"

#include "native/SpacesRuntime/Ledger.h"
#include "native/SpacesRuntime/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/ReceiptFiles.h"

namespace vantoro::RunReviewReceipts {
std::vector<FrameIntent> baseActiveFrames(const std::filesystem::path& directory, const std::string& currentLedger) {
    return NativeOriginalFrameReview::baseActive(directory, currentLedger);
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
