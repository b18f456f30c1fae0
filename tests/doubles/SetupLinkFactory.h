#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::testing {

// Makes setup links the way the website issues them: a fresh code, browser
// key, request id, nonce and link secret, and the payload of ten keys. Tests
// change the payload or the link text to make broken links.
struct SetupLinkFactory {
    struct Link {
        std::string text;
        nlohmann::ordered_json payload;
        std::array<uint8_t, 32> secret{};

        std::string field(const char* key) const { return payload.at(key).get<std::string>(); }
    };

    // A valid link of `origin` ("https://host[:port]") created at `createdAt`.
    static Link issue(const std::string& origin, int64_t createdAt);
    // `base` (the URL before "#") with the fragment carrying `payload`.
    static std::string text(const std::string& base, const nlohmann::ordered_json& payload);
    // Random characters of A-Z, a-z, 0-9, "_" and "-".
    static std::string randomToken(size_t length);
};

}  // namespace vantoro::testing
