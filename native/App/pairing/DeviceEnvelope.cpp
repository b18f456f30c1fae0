#include "native/App/pairing/DeviceEnvelope.h"

#include <algorithm>
#include <stdexcept>

#include "platform/encoding/Base64.h"
#include "platform/files/BundleInfo.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/RandomSource.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {
namespace {

std::string clientVersion() {
    const std::optional<platform::BundleInfo> bundle = platform::BundleInfo::main();
    return bundle && !bundle->shortVersion.empty() ? bundle->shortVersion : "0.0.0";
}

}  // namespace

std::string requestNonce() {
    std::string text = platform::Uuid::random(platform::SecureRandom::shared()).string();
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

nlohmann::ordered_json deviceEnvelope(const HostConfiguration& configuration, const std::string& path,
                                      const nlohmann::ordered_json& body) {
    if (!body.is_object() && !body.is_null()) throw std::invalid_argument("A device request body is a JSON object.");
    const platform::P256SigningKey key = configuration.signingKey();
    nlohmann::ordered_json signedBody = body.is_object() ? body : nlohmann::ordered_json::object();
    signedBody["clientVersion"] = clientVersion();

    const nlohmann::ordered_json payload{
        {"realm", "vantoro-mac-v1"},
        {"kind", "device-request"},
        {"deviceId", configuration.DeviceID},
        {"path", path},
        {"time", platform::Clock::current().wallMilliseconds()},
        {"nonce", requestNonce()},
        {"body", std::move(signedBody)},
    };
    const std::string bytes = platform::JsonWriter::write(payload);
    const std::span<const uint8_t> message(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return {
        {"deviceId", configuration.DeviceID},
        {"payload", platform::Base64::encodeURL(message)},
        {"signature", platform::Base64::encodeURL(key.sign(message))},
    };
}

}  // namespace vantoro
