#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"

#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"

namespace vantoro::RunReviewReceipts {
std::vector<FrameIntent> baseActiveFrames(const std::filesystem::path& directory, const std::string& currentLedger) {
    return NativeOriginalFrameReview::baseActive(directory, currentLedger);
}

std::vector<FrameIntent> overlayConfirmedFrames(const std::filesystem::path& directory, const std::string& currentLedger,
                                                std::vector<FrameIntent> frames) {
    return NativeConfirmedFrameReview::overlay(directory, currentLedger, std::move(frames));
}

std::vector<FrameIntent> overlayClosureFrames(const std::filesystem::path& directory, const std::string& currentLedger,
                                              std::vector<FrameIntent> frames) {
    return NativeCurrentClosureReview::overlayFrames(directory, currentLedger, std::move(frames));
}

std::vector<Intent> overlayClosureMoves(const std::filesystem::path& directory, const std::string& currentLedger) {
    return NativeCurrentClosureReview::overlayMoves(directory, currentLedger);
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
