#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"

namespace vantoro {

platform::JsonFields::OrderedJson FreshLocalRestoreMove::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["from"] = from;
    out["to"] = to;
    return out;
}

FreshLocalRestoreMove FreshLocalRestoreMove::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return FreshLocalRestoreMove{Window::fromJson(required(json, "window")), uint64(required(json, "from")),
                                 uint64(required(json, "to"))};
}

}  // namespace vantoro
