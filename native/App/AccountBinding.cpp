#include "native/App/AccountBinding.h"

#include "platform/JsonRecordReader.h"

namespace vantoro {

nlohmann::ordered_json AccountBinding::json() const {
    return {{"Endpoint", Endpoint}, {"LinkID", LinkID}, {"LinkKey", LinkKey},
            {"Email", Email},       {"Account", Account}, {"LinkedAt", LinkedAt}};
}

AccountBinding AccountBinding::fromJSON(const nlohmann::ordered_json& value) {
    const platform::JsonRecordReader reader(value, "AccountBinding");
    return {reader.string("Endpoint"), reader.string("LinkID"),  reader.string("LinkKey"),
            reader.string("Email"),    reader.string("Account"), reader.number("LinkedAt")};
}

std::ostream& operator<<(std::ostream& out, const AccountBinding& binding) {
    return out << "AccountBinding(" << binding.Account << " at " << binding.Endpoint << ", link key redacted)";
}

}  // namespace vantoro
