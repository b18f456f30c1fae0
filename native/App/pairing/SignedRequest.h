#pragma once

#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/pairing/HostConfiguration.h"

namespace vantoro::SignedRequest {

// Posts `body` to `path` of the pairing's website in the pairing's signed
// device envelope and returns the reply. Throws what endpointURL,
// deviceEnvelope and postJSON throw. Main thread.
QCoro::Task<nlohmann::ordered_json> post(HostConfiguration pairing, std::string path, nlohmann::ordered_json body);
// The same with an empty body, for a notice whose outcome changes nothing
// on this Mac: every failure, and the reply, are dropped.
QCoro::Task<void> notify(HostConfiguration pairing, std::string path);

}  // namespace vantoro::SignedRequest
