#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirementRecords.h"

namespace vantoro::NativeDesktopVisitUnarmedRetirement {

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "An unarmed-return retirement");
    return platform::JsonRecord::read<Receipt>(json);
}

}  // namespace vantoro::NativeDesktopVisitUnarmedRetirement
