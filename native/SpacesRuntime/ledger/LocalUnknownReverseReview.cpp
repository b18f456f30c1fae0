#include "native/SpacesRuntime/ledger/LocalUnknownReverseReview.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalUnknownReverseReview::toJson() const { return platform::JsonRecord::write(*this); }

LocalUnknownReverseReview LocalUnknownReverseReview::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalUnknownReverseReview>(json);
}

}  // namespace vantoro
