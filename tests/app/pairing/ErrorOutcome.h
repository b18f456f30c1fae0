#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/pairing/HostEnrollmentError.h"
#include "native/App/pairing/MacError.h"
#include "platform/encoding/CryptoError.h"

namespace vantoro::testing {

// How an attempt ended, in the words of the error types: "ok", a
// HostEnrollmentError case ("invalidLink", "expired", "browserMismatch"), a
// MacError's sentence (after "refused: " for that case), "parser" for the
// JSON parser's error, "crypto" for the cryptography library's.
inline std::string outcomeOf(const std::function<void()>& attempt) {
    try {
        attempt();
        return "ok";
    } catch (const HostEnrollmentError& error) {
        switch (error.errorCase()) {
        case HostEnrollmentError::Case::invalidLink:
            return "invalidLink";
        case HostEnrollmentError::Case::expired:
            return "expired";
        case HostEnrollmentError::Case::browserMismatch:
            return "browserMismatch";
        }
    } catch (const MacError& error) {
        return error.which() == MacError::Case::refused ? "refused: " + error.text() : error.text();
    } catch (const nlohmann::json::parse_error&) {
        return "parser";
    } catch (const platform::CryptoError&) {
        return "crypto";
    }
    return "unknown";
}

}  // namespace vantoro::testing
