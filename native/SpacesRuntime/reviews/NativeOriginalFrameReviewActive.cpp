#include <algorithm>

#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeOriginalFrameReview {

std::vector<FrameIntent> baseActive(const std::filesystem::path& directory, std::string_view currentLedger) {
    const Ledger current = source(currentLedger);
    std::vector<FrameIntent> frames = current.frameIntents();
    const auto receiptFile = directory / kReceiptName;
    if (SecureStorage::statNoFollow(receiptFile)) {
        const Receipt receipt = Receipt::fromJson(platform::JsonFields::parse(ReceiptFiles::read(receiptFile)));
        validate(receipt, directory, current);
        std::erase_if(frames, [&](const FrameIntent& frame) { return frame.id == receipt.frameID; });
    }
    return NativeClosedFrameReview::overlay(directory, current, std::move(frames));
}

}  // namespace vantoro::NativeOriginalFrameReview
