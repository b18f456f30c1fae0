#pragma once

#include <nlohmann/json.hpp>

namespace vantoro {

// The website's reply to closing the previous control session before the
// helper listens again ("/api/device/disabled", "/api/device/disconnect"):
// only a reply whose "ok" is the boolean true closed it; any other reply
// throws MacError::message("The previous control session could not be closed.").
void requireControlSessionClosed(const nlohmann::ordered_json& reply);

}  // namespace vantoro
