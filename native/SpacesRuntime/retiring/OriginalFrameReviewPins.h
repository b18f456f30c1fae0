#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewReceipt.h"

namespace vantoro::NativeOriginalFrameReview {

// The kind of an original-frame review with the frame pin only the owner
// frame kind carries: the owner's frame is whatever the inspection saw, so
// its review must name it, while the original frame is the intent's own.
class KindPin {
public:
    static KindPin currentOriginal() { return KindPin(ReviewKind::currentOriginal, std::nullopt); }
    static KindPin currentOwnerFrame(std::string frameSHA) { return KindPin(ReviewKind::currentOwnerFrame, std::move(frameSHA)); }

    ReviewKind kind() const { return kind_; }
    const std::optional<std::string>& frameSHA() const { return frameSHA_; }

private:
    KindPin(ReviewKind kind, std::optional<std::string> frameSHA) : kind_(kind), frameSHA_(std::move(frameSHA)) {}

    ReviewKind kind_;
    std::optional<std::string> frameSHA_;
};

// What the operator hands the original or owner frame review: the
// inspection's pins, the manifest of the build that ran the held effect with
// its hash, and this build's manifest hash.
struct ReviewPins {
    std::string ledgerSHA;
    std::string original;  // the earlier build's "release-source.json" bytes
    std::string originalSHA;
    std::string reviewerSHA;
    std::string observationSHA;
    uint64_t current = 0;
    KindPin kind = KindPin::currentOriginal();
};

}  // namespace vantoro::NativeOriginalFrameReview
