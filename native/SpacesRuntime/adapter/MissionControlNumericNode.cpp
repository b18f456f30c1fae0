#include "native/SpacesRuntime/adapter/MissionControlNumericNode.h"

namespace vantoro {

platform::JsonFields::OrderedJson MissionControlNumericNode::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["depth"] = depth;
    out["identifier"] = identifier;
    out["role"] = role;
    out["identifierError"] = identifierError;
    out["roleError"] = roleError;
    out["displayType"] = displayType;
    out["displayError"] = displayError;
    if (displayID) out["displayID"] = *displayID;
    return out;
}

MissionControlNumericNode MissionControlNumericNode::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "MissionControlNumericNode");
    MissionControlNumericNode node;
    node.depth = int64(required(json, "depth"));
    node.identifier = int64(required(json, "identifier"));
    node.role = int64(required(json, "role"));
    node.identifierError = int32(required(json, "identifierError"));
    node.roleError = int32(required(json, "roleError"));
    node.displayType = int64(required(json, "displayType"));
    node.displayError = int32(required(json, "displayError"));
    if (const Json* id = optional(json, "displayID")) node.displayID = uint32(*id);
    return node;
}

}  // namespace vantoro
