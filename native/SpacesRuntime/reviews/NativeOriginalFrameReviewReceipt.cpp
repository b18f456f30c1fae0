#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewReceipt.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro::NativeOriginalFrameReview {

const char* rawValue(ReviewKind kind) { return kind == ReviewKind::currentOriginal ? "current-original" : "current-owner-frame"; }

ReviewKind reviewKindFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    if (text == rawValue(ReviewKind::currentOriginal)) return ReviewKind::currentOriginal;
    if (text == rawValue(ReviewKind::currentOwnerFrame)) return ReviewKind::currentOwnerFrame;
    throw platform::DecodingError("An original-frame review kind is not known.");
}

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "An original-frame review");
    return platform::JsonRecord::read<Receipt>(json);
}

}  // namespace vantoro::NativeOriginalFrameReview
