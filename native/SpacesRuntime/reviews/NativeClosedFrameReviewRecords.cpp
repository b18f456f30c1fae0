#include "native/SpacesRuntime/reviews/NativeClosedFrameReviewRecords.h"

namespace vantoro::NativeClosedFrameReview {

platform::JsonFields::OrderedJson AXRow::toJson() const { return platform::JsonRecord::write(*this); }

AXRow AXRow::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "An accessibility row");
    return platform::JsonRecord::read<AXRow>(json);
}

platform::JsonFields::OrderedJson Observation::toJson() const { return platform::JsonRecord::write(*this); }

Observation Observation::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A closed-frame observation");
    return platform::JsonRecord::read<Observation>(json);
}

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A closed-frame review");
    return platform::JsonRecord::read<Receipt>(json);
}

}  // namespace vantoro::NativeClosedFrameReview
