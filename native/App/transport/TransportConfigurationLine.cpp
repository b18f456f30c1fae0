#include "native/App/transport/TransportConfigurationLine.h"

#include <nlohmann/json.hpp>

#include "native/App/access/SessionReplayError.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {
namespace {

nlohmann::json extraBrowserKeys(const HostConfiguration& pairing) {
    auto keys = nlohmann::json::array();
    if (pairing.ExtraBrowsers) {
        for (const auto& browser : *pairing.ExtraBrowsers) keys.push_back(browser.Key);
    }
    return keys;
}

nlohmann::json seenSessions(const std::vector<SessionReplayRetention::Seen>& seen) {
    auto sessions = nlohmann::json::array();
    for (const auto& entry : seen) sessions.push_back({{"Session", entry.session}, {"Until", entry.until}});
    return sessions;
}

}  // namespace

std::string TransportConfigurationLine::build(const HostConfiguration& pairing, const Additions& additions) {
    auto line = nlohmann::json::parse(platform::JsonWriter::write(pairing.json()));
    line["BrowserKeys"] = extraBrowserKeys(pairing);
    line["ClientVersion"] = additions.clientVersion;
    line["SeenSessions"] = seenSessions(additions.seenSessions);
    line["ReplayFloor"] = additions.replayFloor;
    line["Route"] = std::string(additions.route.rawValue());
    std::string text = platform::JsonWriter::write(line);
    text.push_back('\n');
    if (text.size() > limit) throw SessionReplayError(SessionReplayError::Case::configurationLimit);
    return text;
}

std::string TransportConfigurationLine::clientVersion(const std::string& bundleShortVersion) {
    return bundleShortVersion.empty() ? "0.0.0" : bundleShortVersion;
}

}  // namespace vantoro
