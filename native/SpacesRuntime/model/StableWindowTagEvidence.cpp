#include "native/SpacesRuntime/model/StableWindowTagEvidence.h"

namespace vantoro {

platform::JsonFields::OrderedJson StableWindowTagEvidence::toJson() const { return platform::JsonRecord::write(*this); }

StableWindowTagEvidence StableWindowTagEvidence::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<StableWindowTagEvidence>(json);
}

}  // namespace vantoro
