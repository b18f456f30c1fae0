#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {

platform::JsonFields::OrderedJson DesktopVisitLedger::frameRestoresJson(const std::map<platform::Uuid, bool>& restores) {
    platform::JsonFields::OrderedJson out = platform::JsonFields::OrderedJson::array();
    for (const auto& [id, finished] : restores) {
        out.push_back(platform::JsonFields::uuidText(id));
        out.push_back(finished);
    }
    return out;
}

std::map<platform::Uuid, bool> DesktopVisitLedger::frameRestoresFromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    const auto& restores = array(json, "frameRestores");
    if (restores.size() % 2 != 0) throw platform::DecodingError("frameRestores has an odd number of elements.");
    std::map<platform::Uuid, bool> out;
    for (size_t index = 0; index < restores.size(); index += 2) {
        if (!out.emplace(uuid(restores[index]), boolean(restores[index + 1])).second) {
            throw platform::DecodingError("frameRestores names a frame intent twice.");
        }
    }
    return out;
}

platform::JsonFields::OrderedJson DesktopVisitLedger::toJson() const { return platform::JsonRecord::write(*this); }

DesktopVisitLedger DesktopVisitLedger::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "The visit ledger");
    return platform::JsonRecord::read<DesktopVisitLedger>(json);
}

}  // namespace vantoro
