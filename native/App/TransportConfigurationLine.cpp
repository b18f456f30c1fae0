#include "native/App/TransportConfigurationLine.h"

#include "native/App/SessionReplayError.h"
#include "platform/JsonWriter.h"

namespace vantoro {
namespace {

nlohmann::json extraBrowserKeys(const nlohmann::json& pairing) {
    auto keys = nlohmann::json::array();
    const auto extra = pairing.find("ExtraBrowsers");
    if (extra == pairing.end() || !extra->is_array()) return keys;
    for (const auto& browser : *extra) {
        if (browser.is_object() && browser.contains("Key")) keys.push_back(browser["Key"]);
    }
    return keys;
}

nlohmann::json seenSessions(const std::vector<SessionReplayRetention::Seen>& seen) {
    auto sessions = nlohmann::json::array();
    for (const auto& entry : seen) sessions.push_back({{"Session", entry.session}, {"Until", entry.until}});
    return sessions;
}

}  // namespace

std::string TransportConfigurationLine::build(nlohmann::json pairing, const Additions& additions) {
    pairing["BrowserKeys"] = extraBrowserKeys(pairing);
    pairing["ClientVersion"] = additions.clientVersion;
    pairing["SeenSessions"] = seenSessions(additions.seenSessions);
    pairing["ReplayFloor"] = additions.replayFloor;
    pairing["Route"] = std::string(additions.route.rawValue());
    std::string line = platform::JsonWriter::write(pairing);
    line.push_back('\n');
    if (line.size() > limit) throw SessionReplayError(SessionReplayError::Case::configurationLimit);
    return line;
}

std::string TransportConfigurationLine::clientVersion(const std::string& bundleShortVersion) {
    return bundleShortVersion.empty() ? "0.0.0" : bundleShortVersion;
}

}  // namespace vantoro
