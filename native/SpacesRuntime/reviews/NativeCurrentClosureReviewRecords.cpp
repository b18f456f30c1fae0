#include "native/SpacesRuntime/reviews/NativeCurrentClosureReviewRecords.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro::NativeCurrentClosureReview {

const char* rawValue(Kind kind) { return kind == Kind::processLifetimeEnded ? "process-lifetime-ended" : "window-closed"; }

Kind kindFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    if (text == rawValue(Kind::processLifetimeEnded)) return Kind::processLifetimeEnded;
    if (text == rawValue(Kind::windowClosed)) return Kind::windowClosed;
    throw platform::DecodingError("A current-closure kind is not known.");
}

platform::JsonFields::OrderedJson ProcessSample::toJson() const { return platform::JsonRecord::write(*this); }

ProcessSample ProcessSample::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A process sample");
    return platform::JsonRecord::read<ProcessSample>(json);
}

platform::JsonFields::OrderedJson AXRow::toJson() const { return platform::JsonRecord::write(*this); }

AXRow AXRow::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "An accessibility row");
    return platform::JsonRecord::read<AXRow>(json);
}

platform::JsonFields::OrderedJson CGOwner::toJson() const { return platform::JsonRecord::write(*this); }

CGOwner CGOwner::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A window owner");
    return platform::JsonRecord::read<CGOwner>(json);
}

platform::JsonFields::OrderedJson Observation::toJson() const { return platform::JsonRecord::write(*this); }

Observation Observation::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A current-closure observation");
    return platform::JsonRecord::read<Observation>(json);
}

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "A current-closure review");
    return platform::JsonRecord::read<Receipt>(json);
}

}  // namespace vantoro::NativeCurrentClosureReview
