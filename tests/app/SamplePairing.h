#pragma once

#include <nlohmann/json.hpp>

#include "native/App/pairing/HostConfiguration.h"

namespace vantoro::testing {

// A saved pairing with every optional field, as its JSON object and as the record.
inline nlohmann::json samplePairingJson() {
    return {{"EnrollmentApproval", {{"version", 1}, {"payload", "eyJleHBpcmVzIjoxfQ"}, {"signature", "c2ln"}, {"mac", "bWFj"}}},
            {"Endpoint", "https://brasko.example/"},
            {"DeviceID", "mac_ABCDEFGHIJKLMNOPQRSTUV"},
            {"PrivateKey", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"},
            {"BrowserKey", "BPrimaryBrowserKey"},
            {"BrowserName", "Phone"},
            {"OwnerEmail", "owner@example.com"},
            {"PairedAt", 1780000000000.5},
            {"ExtraBrowsers", {{{"Key", "BSecondKey"}, {"Name", "Tablet"}}, {{"Key", "BThirdKey"}}}}};
}

inline HostConfiguration samplePairing() { return HostConfiguration::fromJSON(samplePairingJson()); }

}  // namespace vantoro::testing
