#include "native/SpacesRuntime/OwnedStickyFixtureSample.h"

namespace vantoro {

JsonFields::OrderedJson OwnedStickyFixtureSample::toJson() const {
    JsonFields::OrderedJson out;
    out["publicCanJoinAllSpaces"] = publicCanJoinAllSpaces;
    out["tags"] = tags.toJson();
    return out;
}

OwnedStickyFixtureSample OwnedStickyFixtureSample::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return OwnedStickyFixtureSample{boolean(required(json, "publicCanJoinAllSpaces")),
                                    StableWindowTagEvidence::fromJson(required(json, "tags"))};
}

}  // namespace vantoro
