#include "native/App/pairing/AccountBinding.h"

#include "platform/encoding/JsonFields.h"

namespace vantoro {

nlohmann::ordered_json AccountBinding::json() const {
    return {{"Endpoint", Endpoint}, {"LinkID", LinkID}, {"LinkKey", LinkKey},
            {"Email", Email},       {"Account", Account}, {"LinkedAt", LinkedAt}};
}

AccountBinding AccountBinding::fromJSON(const nlohmann::json& value) {
    using namespace platform::JsonFields;
    return {string(required(value, "Endpoint")), string(required(value, "LinkID")),
            string(required(value, "LinkKey")),  string(required(value, "Email")),
            string(required(value, "Account")),  number(required(value, "LinkedAt"))};
}

std::ostream& operator<<(std::ostream& out, const AccountBinding& binding) {
    return out << "AccountBinding(" << binding.Account << " at " << binding.Endpoint << ", link key redacted)";
}

}  // namespace vantoro
