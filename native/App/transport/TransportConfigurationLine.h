#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/access/SessionReplayRetention.h"

namespace vantoro {

// The one JSON line a helper receives first: the saved pairing encoded with
// the project's JSON writer and read back, with the transport's own keys
// added, compact, ending in a line feed.
struct TransportConfigurationLine {
    // The whole line, line feed included.
    static constexpr size_t limit = 131'072;

    struct Additions {
        std::string clientVersion;                             // "ClientVersion"
        std::vector<SessionReplayRetention::Seen> seenSessions;  // "SeenSessions"
        int64_t replayFloor = 0;                               // "ReplayFloor"
        ConnectionRoute route;                                 // "Route"
    };

    // "BrowserKeys" are the keys of the extra browsers in stored order. Throws
    // SessionReplayError (configurationLimit) for a line over `limit` bytes,
    // and JsonWriteError.
    static std::string build(const HostConfiguration& pairing, const Additions& additions);
    // The bundle's short version, or "0.0.0" when it has none.
    static std::string clientVersion(const std::string& bundleShortVersion);
};

}  // namespace vantoro
