#include "native/SpacesRuntime/adapter/MissionControlNumericNode.h"

namespace vantoro {

platform::JsonFields::OrderedJson MissionControlNumericNode::toJson() const { return platform::JsonRecord::write(*this); }

MissionControlNumericNode MissionControlNumericNode::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "MissionControlNumericNode");
    return platform::JsonRecord::read<MissionControlNumericNode>(json);
}

}  // namespace vantoro
