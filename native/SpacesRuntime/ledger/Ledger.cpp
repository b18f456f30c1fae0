#include "native/SpacesRuntime/ledger/Ledger.h"

#include <algorithm>
#include <utility>

#include "platform/encoding/JsonStreamWriter.h"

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

std::string Ledger::encode() const {
    platform::JsonStreamWriter out;
    platform::JsonRecord::stream(*this, out);
    return out.take();
}

Ledger Ledger::decode(std::string_view bytes) { return fromJson(platform::JsonFields::parse(bytes)); }

platform::JsonFields::OrderedJson Ledger::toJson() const { return platform::JsonRecord::write(*this); }

Ledger Ledger::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "The ledger");
    return platform::JsonRecord::read<Ledger>(json);
}

}  // namespace vantoro
