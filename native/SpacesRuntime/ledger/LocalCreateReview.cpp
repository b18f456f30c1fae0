#include "native/SpacesRuntime/ledger/LocalCreateReview.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalCreateReview::toJson() const { return platform::JsonRecord::write(*this); }

LocalCreateReview LocalCreateReview::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalCreateReview>(json);
}

}  // namespace vantoro
