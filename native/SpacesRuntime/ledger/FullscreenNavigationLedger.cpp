#include "native/SpacesRuntime/ledger/FullscreenNavigationLedger.h"

namespace vantoro {

platform::JsonFields::OrderedJson FullscreenNavigationLedger::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& record : records) list.push_back(record.toJson());
    out["records"] = std::move(list);
    return out;
}

FullscreenNavigationLedger FullscreenNavigationLedger::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    FullscreenNavigationLedger out;
    out.format = int64(required(json, "format"));
    for (const auto& element : array(required(json, "records"), "records")) out.records.push_back(FullscreenNavigationRecord::fromJson(element));
    return out;
}

}  // namespace vantoro
