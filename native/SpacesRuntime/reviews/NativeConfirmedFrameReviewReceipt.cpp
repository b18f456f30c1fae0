#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReviewReceipt.h"

namespace vantoro::NativeConfirmedFrameReview {

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A confirmed-current frame review");
    return platform::JsonRecord::read<Receipt>(json);
}

}  // namespace vantoro::NativeConfirmedFrameReview
