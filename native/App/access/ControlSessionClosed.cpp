#include "native/App/access/ControlSessionClosed.h"

#include "native/App/pairing/MacError.h"

namespace vantoro {

void requireControlSessionClosed(const nlohmann::ordered_json& reply) {
    const auto ok = reply.find("ok");
    if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>()) {
        throw MacError::message("The previous control session could not be closed.");
    }
}

}  // namespace vantoro
