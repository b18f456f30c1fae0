#include "native/SpacesRuntime/ledger/FullscreenNavigationRecord.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {
namespace {

const char* phaseText(FullscreenNavigationRecord::Phase phase) {
    return phase == FullscreenNavigationRecord::Phase::unknown ? "unknown" : "confirmed";
}

FullscreenNavigationRecord::Phase phaseFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    if (text == "unknown") return FullscreenNavigationRecord::Phase::unknown;
    if (text == "confirmed") return FullscreenNavigationRecord::Phase::confirmed;
    throw platform::DecodingError("A navigation phase is not known.");
}

}  // namespace

platform::JsonFields::OrderedJson FullscreenNavigationRecord::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = platform::JsonFields::uuidText(id);
    out["window"] = window.toJson();
    out["space"] = space;
    out["display"] = display;
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    out["physical"] = physical;
    out["virtual"] = virtualDisplay;
    out["captured"] = captured;
    out["before"] = before.toJson();
    out["adaptationOrdinal"] = adaptationOrdinal;
    out["phase"] = phaseText(phase);
    platform::JsonFields::putOptional(out, "adaptationOrigin", adaptationOrigin, [](const auto& origin) { return origin.toJson(); });
    return out;
}

FullscreenNavigationRecord FullscreenNavigationRecord::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    FullscreenNavigationRecord out;
    out.id = uuid(required(json, "id"));
    out.window = Window::fromJson(required(json, "window"));
    out.space = uint64(required(json, "space"));
    out.display = uint32(required(json, "display"));
    out.generation = uint64(required(json, "generation"));
    out.inputEpoch = uint64(required(json, "inputEpoch"));
    out.physical = uint32(required(json, "physical"));
    out.virtualDisplay = uint32(required(json, "virtual"));
    out.captured = uint32(required(json, "captured"));
    out.before = Snapshot::fromJson(required(json, "before"));
    out.adaptationOrdinal = uint8(required(json, "adaptationOrdinal"));
    out.phase = phaseFromJson(required(json, "phase"));
    if (const Json* origin = optional(json, "adaptationOrigin")) out.adaptationOrigin = FullscreenAdaptationOrigin::fromJson(*origin);
    return out;
}

}  // namespace vantoro
