#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"

#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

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

std::vector<FrameIntent> activeFrames(const std::filesystem::path& directory, const std::string& currentLedger) {
    auto frames = baseActiveFrames(directory, currentLedger);
    frames = overlayConfirmedFrames(directory, currentLedger, std::move(frames));
    return overlayClosureFrames(directory, currentLedger, std::move(frames));
}

std::vector<Intent> activeMoves(const std::filesystem::path& directory, const std::string& currentLedger) {
    activeFrames(directory, currentLedger);
    return overlayClosureMoves(directory, currentLedger);
}

}  // namespace vantoro::RunReviewReceipts
