#include "native/SpacesRuntime/ledger/Ledger.h"

#include <algorithm>
#include <utility>

#include "platform/encoding/JsonWriter.h"

namespace vantoro {

const std::vector<FrameIntent>& Ledger::frameIntents() const {
    static const std::vector<FrameIntent> none;
    return frames ? *frames : none;
}

Intent* Ledger::findIntent(const platform::Uuid& id) {
    return const_cast<Intent*>(std::as_const(*this).findIntent(id));
}

const Intent* Ledger::findIntent(const platform::Uuid& id) const {
    const auto found = std::find_if(intents.begin(), intents.end(), [&](const Intent& intent) { return intent.id == id; });
    return found == intents.end() ? nullptr : &*found;
}

FrameIntent* Ledger::findFrameIntent(const platform::Uuid& id) {
    if (!frames) return nullptr;
    const auto found = std::find_if(frames->begin(), frames->end(), [&](const FrameIntent& frame) { return frame.id == id; });
    return found == frames->end() ? nullptr : &*found;
}

std::string Ledger::encode() const { return platform::JsonWriter::write(toJson()); }

Ledger Ledger::decode(std::string_view bytes) { return fromJson(platform::JsonFields::parse(bytes)); }

platform::JsonFields::OrderedJson Ledger::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["run"] = platform::JsonFields::uuidText(run);
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& intent : intents) list.push_back(intent.toJson());
    out["intents"] = std::move(list);
    if (frames) {
        platform::JsonFields::OrderedJson frameList = platform::JsonFields::OrderedJson::array();
        for (const auto& frame : *frames) frameList.push_back(frame.toJson());
        out["frames"] = std::move(frameList);
    }
    if (ownedDisplay) out["ownedDisplay"] = ownedDisplay->toJson();
    return out;
}

Ledger Ledger::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "The ledger");
    Ledger out;
    out.format = int64(required(json, "format"));
    out.run = uuid(required(json, "run"));
    for (const auto& element : array(required(json, "intents"), "intents")) out.intents.push_back(Intent::fromJson(element));
    if (const Json* value = optional(json, "frames")) {
        out.frames.emplace();
        for (const auto& element : array(*value, "frames")) out.frames->push_back(FrameIntent::fromJson(element));
    }
    if (const Json* value = optional(json, "ownedDisplay")) out.ownedDisplay = NativeOwnedDisplayPreparation::fromJson(*value);
    return out;
}

}  // namespace vantoro
