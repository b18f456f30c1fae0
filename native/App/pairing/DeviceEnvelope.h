#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "native/App/pairing/HostConfiguration.h"

namespace vantoro {

// The signed body of a request a paired Mac makes on its own behalf:
// {"deviceId", "payload", "signature"}. The payload names the realm, the
// device, `path` exactly as posted, the time, a fresh nonce and `body` with
// "clientVersion" set to the application's version; it is signed with the
// pairing's device key over the exact bytes that travel in "payload".
// Throws MacError::message("Saved device identity is invalid. Pair again.")
// when the saved key text does not decode, and CryptoError or the JSON
// writer's error unchanged. `body` must be a JSON object (or null for none).
nlohmann::ordered_json deviceEnvelope(const HostConfiguration& configuration, const std::string& path,
                                      const nlohmann::ordered_json& body);

// A fresh request nonce: a random UUID's 32 upper-case hexadecimal digits,
// from the CSPRNG, since it protects against replays.
std::string requestNonce();

}  // namespace vantoro
