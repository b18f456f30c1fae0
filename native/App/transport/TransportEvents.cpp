#include "native/App/transport/TransportEvents.h"

#include <cmath>
#include <limits>

#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/JsonReader.h"

namespace vantoro {
namespace {

// Code points of a UTF-8 text (the parser has checked it is valid).
size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (const unsigned char byte : text) count += (byte & 0xC0) != 0x80;
    return count;
}

bool isVideoFeedback(const std::string& name) {
    return name == "video-rate" || name == "video-diagnostic" || name == "video-bitrate" || name == "video-path";
}

}  // namespace

std::optional<nlohmann::json> TransportEvents::parse(std::string_view line) {
    try {
        auto value = platform::JsonReader::parse(line);
        if (!value.is_object()) return std::nullopt;
        return value;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string TransportEvents::name(const nlohmann::json& event) {
    const auto it = event.find("event");
    return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

nlohmann::json TransportEvents::made(const char* name) { return nlohmann::json{{"event", name}}; }

nlohmann::json TransportEvents::prepared(nlohmann::json event, double readUptime) {
    const std::string eventName = name(event);
    if (isVideoFeedback(eventName)) {
        event["videoReceivedUptime"] = readUptime;
    } else if (eventName == "input") {
        const auto validity = event.find("validForMs");
        if (validity != event.end() && validity->is_number()) {
            const double milliseconds = validity->get<double>();
            if (milliseconds >= 0 && milliseconds <= maxInputValidityMs) {
                event["inputReceivedUptime"] = readUptime;
                event["inputDeadlineUptime"] = readUptime + milliseconds / 1000;
            }
        }
    } else if (eventName == "start") {
        const auto session = event.find("session");
        const auto offerUntil = integerMember(event, "offerUntil");
        if (session == event.end() || !session->is_string() || !offerUntil || *offerUntil <= 0) {
            return made(securityFailure);
        }
    }
    return event;
}

std::optional<TransportEvents::Offer> TransportEvents::offer(const nlohmann::json& event) {
    const auto session = event.find("session");
    const auto until = integerMember(event, "until");
    if (session == event.end() || !session->is_string() || !until) return std::nullopt;
    return Offer{session->get<std::string>(), *until};
}

bool TransportEvents::acceptable(const Offer& offer, int64_t wall, double elapsed) {
    const size_t length = characterCount(offer.session);
    return length >= minSessionLength && length <= maxSessionLength && offer.until > 0 &&
           offer.until <= wall + maxOfferAheadMs && std::isfinite(elapsed);
}

std::string TransportEvents::retainedMessage(const Offer& offer) {
    nlohmann::ordered_json message;
    message["type"] = "offer-retained";
    message["session"] = offer.session;
    message["until"] = offer.until;
    return platform::JsonWriter::write(message);
}

std::optional<int64_t> TransportEvents::integerMember(const nlohmann::json& event, const char* key) {
    const auto it = event.find(key);
    if (it == event.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(value);
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        const double value = std::trunc(it->get<double>());
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
        return static_cast<int64_t>(value);
    }
    return std::nullopt;
}

}  // namespace vantoro
