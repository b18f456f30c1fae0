#include <stdexcept>

#include <gtest/gtest.h>

#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/MacError.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/RandomSource.h"
#include "platform/files/BundleInfo.h"
#include "tests/support/BytesOf.h"
#include "tests/support/VantoroTest.h"

using nlohmann::ordered_json;
using namespace vantoro;
using namespace vantoro::platform;

namespace {

struct Opened {
    ordered_json payload;
    std::string payloadText;
    std::vector<uint8_t> signature;
};

// What a website reads: the payload's exact bytes and the signature over them.
Opened open(const ordered_json& envelope) {
    const auto payload = Base64::decodeURL(envelope.at("payload").get<std::string>());
    const auto signature = Base64::decodeURL(envelope.at("signature").get<std::string>());
    EXPECT_TRUE(payload && signature);
    const std::string text(payload->begin(), payload->end());
    return {ordered_json::parse(text), text, *signature};
}

// The version of the build's bundle, which the tests run as.
std::string bundleVersion() {
    const auto bundle = BundleInfo::main();
    EXPECT_TRUE(bundle && !bundle->shortVersion.empty());
    return bundle ? bundle->shortVersion : "";
}

using vantoro::testing::bytesOf;

class DeviceEnvelopeTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        configuration.Endpoint = "https://brasko.example";
        configuration.DeviceID = "mac_AbCdEfGhIjKlMnOpQrStUv";
        configuration.PrivateKey = Base64::encodeURL(key.rawRepresentation());
        configuration.BrowserKey = "browser";
    }

    P256SigningKey key = P256SigningKey::generate();
    HostConfiguration configuration;
};

TEST_F(DeviceEnvelopeTest, SignsTheExactPayloadBytesOfSevenKeys) {
    const ordered_json envelope = deviceEnvelope(configuration, "/api/device/paired", {{"browserKey", "k"}});
    ASSERT_EQ(envelope.size(), 3u);
    EXPECT_EQ(envelope.at("deviceId"), configuration.DeviceID);
    EXPECT_EQ(envelope.at("signature").get<std::string>().size(), 86u);
    const Opened opened = open(envelope);
    ASSERT_EQ(opened.signature.size(), 64u);
    EXPECT_TRUE(key.publicKey().isValidSignature(opened.signature, bytesOf(opened.payloadText)));

    const ordered_json& payload = opened.payload;
    ASSERT_EQ(payload.size(), 7u);
    EXPECT_EQ(payload.at("realm"), "vantoro-mac-v1");
    EXPECT_EQ(payload.at("kind"), "device-request");
    EXPECT_EQ(payload.at("deviceId"), configuration.DeviceID);
    EXPECT_EQ(payload.at("path"), "/api/device/paired");
    EXPECT_EQ(payload.at("time"), clock().wallMilliseconds());
    EXPECT_TRUE(payload.at("time").is_number_integer());
    EXPECT_EQ(payload.at("body"), (ordered_json{{"browserKey", "k"}, {"clientVersion", bundleVersion()}}));
    const std::string nonce = payload.at("nonce").get<std::string>();
    EXPECT_EQ(nonce.size(), 32u);
    EXPECT_EQ(nonce.find_first_not_of("0123456789ABCDEF"), std::string::npos) << nonce;
    // The shared writer's bytes: compact, "/" escaped.
    EXPECT_NE(opened.payloadText.find(R"("path":"\/api\/device\/paired")"), std::string::npos) << opened.payloadText;
}

TEST_F(DeviceEnvelopeTest, ClientVersionIsTheBundlesAndReplacesTheCallers) {
    EXPECT_EQ(open(deviceEnvelope(configuration, "/api/device/info", {})).payload.at("body"),
              (ordered_json{{"clientVersion", bundleVersion()}}));
    EXPECT_EQ(open(deviceEnvelope(configuration, "/api/device/info", {{"clientVersion", "9.9.9"}, {"a", 1}}))
                  .payload.at("body"),
              (ordered_json{{"clientVersion", bundleVersion()}, {"a", 1}}));
    setEnvironment("VANTORO_MAIN_BUNDLE", (home() / "Missing.app").string());
    EXPECT_EQ(open(deviceEnvelope(configuration, "/api/device/info", {})).payload.at("body").at("clientVersion"),
              "0.0.0");
}

// A body that is not an object is a caller's fault: it is refused, never
// signed as an empty body the caller did not write.
TEST_F(DeviceEnvelopeTest, ABodyThatIsNotAnObjectIsRefusedNotSignedAsEmpty) {
    for (const ordered_json& body : {ordered_json::array({1, 2}), ordered_json("text"), ordered_json(5), ordered_json(true)}) {
        EXPECT_THROW(deviceEnvelope(configuration, "/api/device/info", body), std::invalid_argument) << body.dump();
    }
    EXPECT_EQ(open(deviceEnvelope(configuration, "/api/device/info", nullptr)).payload.at("body"),
              (ordered_json{{"clientVersion", bundleVersion()}}));
}

TEST_F(DeviceEnvelopeTest, NoncesAreFreshFromTheSecureSourceEvenUnderASeededOne) {
    SeededRandom first(7), second(7);
    RandomSource::setCurrent(&first);
    const Opened a = open(deviceEnvelope(configuration, "/api/device/paired", {}));
    RandomSource::setCurrent(&second);
    const Opened b = open(deviceEnvelope(configuration, "/api/device/paired", {}));
    RandomSource::setCurrent(nullptr);
    EXPECT_EQ(a.payload.at("time"), b.payload.at("time"));  // the same millisecond
    EXPECT_NE(a.payload.at("nonce"), b.payload.at("nonce"));
    EXPECT_NE(a.signature, b.signature);
}

TEST_F(DeviceEnvelopeTest, PathIsSignedAsTheCallerWroteIt) {
    EXPECT_EQ(open(deviceEnvelope(configuration, "api/device/info", {})).payload.at("path"), "api/device/info");
    EXPECT_EQ(open(deviceEnvelope(configuration, "/api/device/info", {})).payload.at("path"), "/api/device/info");
}

TEST_F(DeviceEnvelopeTest, KeyTextInEitherAlphabetSignsForTheSameKey) {
    configuration.PrivateKey = Base64::encode(key.rawRepresentation());  // standard, with "="
    ASSERT_NE(configuration.PrivateKey.find('='), std::string::npos);
    const Opened opened = open(deviceEnvelope(configuration, "/api/device/info", {}));
    EXPECT_TRUE(key.publicKey().isValidSignature(opened.signature, bytesOf(opened.payloadText)));
}

TEST_F(DeviceEnvelopeTest, UnusableKeysAreRefused) {
    const std::string valid = configuration.PrivateKey;
    for (const std::string& text : {valid + "\n", " " + valid, valid.substr(0, 42) + "!", std::string("a")}) {
        configuration.PrivateKey = text;
        try {
            deviceEnvelope(configuration, "/api/device/info", {});
            ADD_FAILURE() << "signed with " << text.size() << " characters";
        } catch (const MacError& error) {
            EXPECT_EQ(error, MacError::message("Saved device identity is invalid. Pair again."));
        }
    }
    configuration.PrivateKey = Base64::encodeURL(std::vector<uint8_t>(32, 0));
    EXPECT_THROW(deviceEnvelope(configuration, "/api/device/info", {}), CryptoError);
    configuration.PrivateKey = Base64::encodeURL(std::vector<uint8_t>(31, 1));
    EXPECT_THROW(deviceEnvelope(configuration, "/api/device/info", {}), CryptoError);
}

}  // namespace
