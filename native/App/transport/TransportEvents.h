#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantoro {

// The rules for the helper's event lines that need no transport state: which
// lines are events, the arrival stamps of time-critical events, the check of a
// session start, the members and validity of an accepted offer, and the
// events the transport makes itself. A member of the wrong type counts as absent.
struct TransportEvents {
    static constexpr const char* exit = "transport-exit";
    static constexpr const char* securityFailure = "transport-security-failure";
    static constexpr const char* offerAccepted = "offer-accepted";
    static constexpr double maxInputValidityMs = 2000;
    static constexpr int64_t maxOfferAheadMs = 90'000;
    static constexpr size_t minSessionLength = 22;
    static constexpr size_t maxSessionLength = 80;

    struct Offer {
        std::string session;
        int64_t until = 0;  // wall-clock milliseconds
    };

    // The JSON object of one line; nothing for anything else, nesting deeper
    // than platform::JsonReader::maxNesting included.
    static std::optional<nlohmann::json> parse(std::string_view line);
    // The "event" member; empty when it is missing or not a string.
    static std::string name(const nlohmann::json& event);
    // A dictionary with the single member "event".
    static nlohmann::json made(const char* name);

    // The event to pass on for a line read at `readUptime` (seconds): stamped
    // video feedback and input, a "start" replaced by a security failure when
    // it names no session or offer deadline, anything else unchanged. Not for
    // "offer-accepted", which the transport keeps to itself.
    static nlohmann::json prepared(nlohmann::json event, double readUptime);

    // The session and deadline of an "offer-accepted"; nothing when either is
    // missing or of another type.
    static std::optional<Offer> offer(const nlohmann::json& event);
    // A session id of 22 to 80 characters, a deadline above 0 and at most 90 s
    // ahead of `wall`, and a finite continuous clock.
    static bool acceptable(const Offer& offer, int64_t wall, double elapsed);
    // The "offer-retained" answer, one compact JSON object.
    static std::string retainedMessage(const Offer& offer);

    // A JSON number as a signed 64-bit integer (fractions cut off); nothing
    // for any other type or a number out of range.
    static std::optional<int64_t> integerMember(const nlohmann::json& event, const char* key);
};

}  // namespace vantoro
