#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewRecords.h"

namespace vantoro::NativeDesktopVisitReview {

platform::JsonFields::OrderedJson Review::toJson() const { return platform::JsonRecord::write(*this); }

Review Review::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A desktop-visit review");
    return platform::JsonRecord::read<Review>(json);
}

platform::JsonFields::OrderedJson ReturnRequest::toJson() const { return platform::JsonRecord::write(*this); }

ReturnRequest ReturnRequest::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A fresh-return request");
    return platform::JsonRecord::read<ReturnRequest>(json);
}

platform::JsonFields::OrderedJson ReturnComplete::toJson() const { return platform::JsonRecord::write(*this); }

ReturnComplete ReturnComplete::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A fresh-return completion");
    return platform::JsonRecord::read<ReturnComplete>(json);
}

}  // namespace vantoro::NativeDesktopVisitReview
