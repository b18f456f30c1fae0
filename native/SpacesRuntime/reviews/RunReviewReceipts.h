#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"

namespace vantoro {

// The receipts by which an operator's frame and current-closure reviews settle
// some of a run's frame intents and confirmed moves. The journal's readers of
// held state pass the run's intents through them: what a valid receipt
// settles no longer counts as owed.
//
// Each reader takes the run directory and the current ledger bytes (the
// journal's in-memory ledger, encoded) and throws when a receipt that is
// present does not validate, so one bad receipt holds the run.
//
// Each kind of receipt is judged by its own reader; this is the order in
// which they apply. Without receipts every reader returns its list unchanged.
namespace RunReviewReceipts {

inline constexpr const char* kOriginalFrame = NativeOriginalFrameReview::kReceiptName;
inline constexpr const char* kClosedFrame = NativeClosedFrameReview::kReceiptName;
// Followed by the settled frame intent's or anchor intent's id and ".json".
inline constexpr const char* kConfirmedFramePrefix = NativeConfirmedFrameReview::kReceiptPrefix;
inline constexpr const char* kCurrentClosurePrefix = NativeCurrentClosureReview::kReceiptPrefix;

// The ledger's frame intents less those of the original-frame and closed-frame receipts.
std::vector<FrameIntent> baseActiveFrames(const std::filesystem::path& directory, const std::string& currentLedger);
// `frames` less those of the confirmed-frame receipts.
std::vector<FrameIntent> overlayConfirmedFrames(const std::filesystem::path& directory, const std::string& currentLedger,
                                                std::vector<FrameIntent> frames);
// `frames` less those the current-closure receipts settle.
std::vector<FrameIntent> overlayClosureFrames(const std::filesystem::path& directory, const std::string& currentLedger,
                                              std::vector<FrameIntent> frames);
// The ledger's intents less the confirmed forward moves of windows the
// current-closure receipts name.
std::vector<Intent> overlayClosureMoves(const std::filesystem::path& directory, const std::string& currentLedger);

// The frame intents the receipts leave owed: the base less the confirmed-frame
// and current-closure overlays.
std::vector<FrameIntent> activeFrames(const std::filesystem::path& directory, const std::string& currentLedger);
// The move intents the receipts leave owed. The frame receipts are judged too,
// for their errors: a frame receipt that fails validation holds the moves.
std::vector<Intent> activeMoves(const std::filesystem::path& directory, const std::string& currentLedger);

}  // namespace RunReviewReceipts
}  // namespace vantoro
