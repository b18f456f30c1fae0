#include "native/SpacesRuntime/model/OwnedStickyFixtureSample.h"

namespace vantoro {

platform::JsonFields::OrderedJson OwnedStickyFixtureSample::toJson() const { return platform::JsonRecord::write(*this); }

OwnedStickyFixtureSample OwnedStickyFixtureSample::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<OwnedStickyFixtureSample>(json);
}

}  // namespace vantoro
