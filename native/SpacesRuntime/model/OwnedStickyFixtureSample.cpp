#include "native/SpacesRuntime/model/OwnedStickyFixtureSample.h"

namespace vantoro {

platform::JsonFields::OrderedJson OwnedStickyFixtureSample::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["publicCanJoinAllSpaces"] = publicCanJoinAllSpaces;
    out["tags"] = tags.toJson();
    return out;
}

OwnedStickyFixtureSample OwnedStickyFixtureSample::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return OwnedStickyFixtureSample{boolean(required(json, "publicCanJoinAllSpaces")),
                                    StableWindowTagEvidence::fromJson(required(json, "tags"))};
}

}  // namespace vantoro
