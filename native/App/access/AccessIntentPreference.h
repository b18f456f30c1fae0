#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/App/pairing/HostConfiguration.h"
#include "platform/files/UserDefaults.h"

namespace vantoro {

// The owner's last Start (true) or Stop (false) choice, remembered in the
// user defaults for the pairing it was made under, so that the next launch
// can resume access by itself and a new pairing silently voids an old choice.
// Every read problem (missing, oversized, malformed, old format, another
// pairing) reads as no choice.
class AccessIntentPreference {
public:
    static constexpr const char* defaultsKey = "vantoro.local-access-intent.v1";
    // The largest stored entry that is still read.
    static constexpr size_t maxEntryBytes = 1024;

    // The stored choice for this pairing, or nothing.
    static std::optional<bool> remembered(const HostConfiguration& configuration,
                                          const platform::UserDefaults& defaults);
    // Stores the choice for this pairing and reads it back: true when the
    // defaults now answer it (a missing answer counts as false).
    static bool set(bool enabled, const HostConfiguration& configuration, platform::UserDefaults& defaults);
    // 64 lower-case hex digits naming the pairing: SHA-256 of the compact
    // JSON array [Endpoint, DeviceID, BrowserKey], "/" written as "\/".
    static std::string binding(const HostConfiguration& configuration);

private:
    // The stored record: {"format":1,"binding":...,"enabled":...}.
    struct Value {
        // Any JSON number: 1, 1.0 and 1e0 all name the current format.
        double format = 1;
        std::string binding;
        bool enabled = false;
    };
    static std::optional<Value> decode(const std::vector<uint8_t>& bytes);
};

}  // namespace vantoro
