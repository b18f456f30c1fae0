#include "native/SpacesRuntime/ledger/FrameIntent.h"

namespace vantoro {

platform::JsonFields::OrderedJson FrameIntent::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = platform::JsonFields::uuidText(id);
    out["window"] = window.toJson();
    out["space"] = space;
    out["original"] = original.toJson();
    out["requested"] = requested.toJson();
    if (applied) out["applied"] = applied->toJson();
    out["restored"] = restored;
    out["phase"] = phaseText(phase);
    if (moveRestoreOf) out["moveRestoreOf"] = platform::JsonFields::uuidText(*moveRestoreOf);
    if (dispatchFrame) out["dispatchFrame"] = dispatchFrame->toJson();
    return out;
}

FrameIntent FrameIntent::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    FrameIntent out;
    out.id = uuid(required(json, "id"));
    out.window = Window::fromJson(required(json, "window"));
    out.space = uint64(required(json, "space"));
    out.original = FrameBox::fromJson(required(json, "original"));
    out.requested = FrameBox::fromJson(required(json, "requested"));
    if (const Json* value = optional(json, "applied")) out.applied = FrameBox::fromJson(*value);
    out.restored = boolean(required(json, "restored"));
    out.phase = phaseFromJson(required(json, "phase"));
    if (const Json* value = optional(json, "moveRestoreOf")) out.moveRestoreOf = uuid(*value);
    if (const Json* value = optional(json, "dispatchFrame")) out.dispatchFrame = FrameBox::fromJson(*value);
    return out;
}

}  // namespace vantoro
