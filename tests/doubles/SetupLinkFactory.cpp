#include "tests/doubles/SetupLinkFactory.h"

#include <algorithm>
#include <vector>

#include "platform/encoding/Base64.h"
#include "platform/encoding/P256SigningKey.h"
#include "platform/encoding/RandomSource.h"
#include "platform/encoding/Sha256.h"
#include "tests/support/BytesOf.h"

namespace vantoro::testing {

std::string SetupLinkFactory::randomToken(size_t length) {
    std::string token = platform::Base64::encodeURL(platform::SecureRandom::shared().bytes(length));
    token.resize(length);
    return token;
}

SetupLinkFactory::Link SetupLinkFactory::issue(const std::string& origin, int64_t createdAt) {
    Link link;
    const std::vector<uint8_t> secret = platform::SecureRandom::shared().bytes(link.secret.size());
    std::copy(secret.begin(), secret.end(), link.secret.begin());
    const std::string code = randomToken(20);
    link.payload = {
        {"version", 1},
        {"origin", origin},
        {"code", code},
        {"codeHash", platform::Sha256::hex(code)},
        {"nonce", platform::Base64::encodeURL(platform::SecureRandom::shared().bytes(16))},
        {"browserKey", platform::Base64::encodeURL(platform::P256SigningKey::generate().publicKey().x963Representation())},
        {"requestId", randomToken(32)},
        {"secret", platform::Base64::encodeURL(secret)},
        {"createdAt", createdAt},
        {"expires", createdAt + 120'000},
    };
    link.text = text(origin + "/", link.payload);
    return link;
}

std::string SetupLinkFactory::text(const std::string& base, const nlohmann::ordered_json& payload) {
    // The website's own serialiser: "/" is not escaped.
    return base + "#vantoro-pair-v2=" + platform::Base64::encodeURL(bytesOf(payload.dump()));
}

}  // namespace vantoro::testing
