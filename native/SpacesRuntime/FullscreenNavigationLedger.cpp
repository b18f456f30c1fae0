#include "native/SpacesRuntime/FullscreenNavigationLedger.h"

namespace vantoro {

JsonFields::OrderedJson FullscreenNavigationLedger::toJson() const {
    JsonFields::OrderedJson out;
    out["format"] = format;
    JsonFields::OrderedJson list = JsonFields::OrderedJson::array();
    for (const auto& record : records) list.push_back(record.toJson());
    out["records"] = std::move(list);
    return out;
}

FullscreenNavigationLedger FullscreenNavigationLedger::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    FullscreenNavigationLedger out;
    out.format = int64(required(json, "format"));
    for (const auto& element : array(required(json, "records"), "records")) out.records.push_back(FullscreenNavigationRecord::fromJson(element));
    return out;
}

}  // namespace vantoro
