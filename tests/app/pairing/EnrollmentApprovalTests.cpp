#include <gtest/gtest.h>

#include "native/App/pairing/HostEnrollmentError.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/P256PublicKey.h"
#include "platform/encoding/Sha256.h"
#include "tests/app/pairing/ErrorOutcome.h"
#include "tests/doubles/SetupLinkFactory.h"
#include "tests/support/BytesOf.h"
#include "tests/support/VantoroTest.h"

using nlohmann::ordered_json;
using namespace vantoro;
using namespace vantoro::platform;
using vantoro::testing::bytesOf;
using vantoro::testing::outcomeOf;
using vantoro::testing::SetupLinkFactory;

namespace {

// The MAC a website recomputes from the approval's texts and the link secret.
std::vector<uint8_t> macOf(const std::array<uint8_t, 32>& secret, const std::string& payload, const std::string& signature) {
    const auto mac = Sha256::hmac(secret, bytesOf("vantoro-mac-first-host-v1\n" + payload + "\n" + signature));
    return {mac.begin(), mac.end()};
}

class EnrollmentApprovalTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        now = clock().wallMilliseconds();
        link = SetupLinkFactory::issue("https://brasko.example", now);
        context = HostEnrollmentContext::parse(link.text, {"https://brasko.example"}, now);
    }

    const std::string deviceID = "mac_Ab-_0123456789xyzXYZ12";
    P256SigningKey host = P256SigningKey::generate();
    int64_t now = 0;
    SetupLinkFactory::Link link;
    HostEnrollmentContext context;
};

TEST_F(EnrollmentApprovalTest, VerifyBrowserChecksTheWindowFirstThenTheExactTexts) {
    EXPECT_NO_THROW(context.verifyBrowser(context.browserKey, context.requestId, context.createdAt));
    EXPECT_EQ(outcomeOf([&] { context.verifyBrowser(context.browserKey, context.requestId, context.expires); }), "expired");
    EXPECT_EQ(outcomeOf([&] { context.verifyBrowser("other", "other", context.expires); }), "expired");
    std::string otherCase = context.browserKey;
    const auto letter = std::find_if(otherCase.begin(), otherCase.end(), ::isalpha);
    *letter = std::islower(*letter) ? std::toupper(*letter) : std::tolower(*letter);
    EXPECT_EQ(outcomeOf([&] { context.verifyBrowser(otherCase, context.requestId, now); }), "browserMismatch");
    EXPECT_EQ(outcomeOf([&] { context.verifyBrowser(context.browserKey, context.requestId + "x", now); }), "browserMismatch");
}

TEST_F(EnrollmentApprovalTest, DeviceIdMustHaveItsFormAndTheWindowIsTestedFirst) {
    for (const std::string& id : {std::string("mac_") + std::string(21, 'a'), std::string("mac_") + std::string(23, 'a'),
                                  std::string("MAC_") + std::string(22, 'a'), std::string("mac_") + std::string(21, 'a') + "."}) {
        EXPECT_EQ(outcomeOf([&] { context.approve(host, id, context.browserKey, now); }), "invalidLink") << id;
    }
    EXPECT_EQ(outcomeOf([&] { context.approve(host, "MAC_x", context.browserKey, context.expires); }), "expired");
    EXPECT_EQ(outcomeOf([&] { context.approve(host, deviceID, "another key", now); }), "browserMismatch");
}

TEST_F(EnrollmentApprovalTest, ApprovalIsTheSortedPayloadSignedAndMacedWithTheLinkSecret) {
    const HostEnrollmentApproval approval = context.approve(host, deviceID, context.browserKey, now + 10);
    EXPECT_EQ(approval.version, 1);
    EXPECT_EQ(approval.signature.size(), 86u);
    EXPECT_EQ(approval.mac.size(), 43u);

    const auto payloadBytes = Base64::decodeURL(approval.payload);
    ASSERT_TRUE(payloadBytes);
    const std::string text(payloadBytes->begin(), payloadBytes->end());
    const std::string hostKey = Base64::encodeURL(host.publicKey().x963Representation());
    EXPECT_EQ(hostKey.size(), 87u);
    const std::string expected = R"({"approvedAt":)" + std::to_string(now + 10) + R"(,"browserKey":")" + context.browserKey +
                                 R"(","codeHash":")" + context.codeHash + R"(","createdAt":)" + std::to_string(now) +
                                 R"(,"deviceId":")" + deviceID + R"(","expires":)" + std::to_string(now + 120'000) +
                                 R"(,"hostKey":")" + hostKey + R"(","kind":"host-enrollment-approved","nonce":")" +
                                 context.nonce + R"(","origin":"https://brasko.example","realm":"vantoro-mac-v1","requestId":")" +
                                 context.requestId + R"(","version":1})";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.find(link.field("code") + "\""), std::string::npos);  // neither the code
    EXPECT_EQ(text.find(link.field("secret")), std::string::npos);       // nor the secret

    const auto signature = Base64::decodeURL(approval.signature);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(P256PublicKey::fromX963(*Base64::decodeURL(hostKey)).isValidSignature(*signature, *payloadBytes));
    EXPECT_EQ(macOf(link.secret, approval.payload, approval.signature), Base64::decodeURL(approval.mac));
}

TEST_F(EnrollmentApprovalTest, ChangingOneCharacterBreaksTheMac) {
    const HostEnrollmentApproval approval = context.approve(host, deviceID, context.browserKey, now);
    const auto mac = Base64::decodeURL(approval.mac);
    std::string payload = approval.payload;
    payload[10] = payload[10] == 'A' ? 'B' : 'A';
    std::string signature = approval.signature;
    signature[5] = signature[5] == 'A' ? 'B' : 'A';
    EXPECT_NE(macOf(link.secret, payload, approval.signature), mac);
    EXPECT_NE(macOf(link.secret, approval.payload, signature), mac);
    std::array<uint8_t, 32> otherSecret = link.secret;
    otherSecret[0] ^= 1;
    EXPECT_NE(macOf(otherSecret, approval.payload, approval.signature), mac);
}

TEST_F(EnrollmentApprovalTest, LaterApprovalsDifferInTimeAndProofsButNotInHostKey) {
    const HostEnrollmentApproval first = context.approve(host, deviceID, context.browserKey, now);
    const HostEnrollmentApproval second = context.approve(host, deviceID, context.browserKey, now + 1);
    const auto payloadOf = [](const HostEnrollmentApproval& approval) {
        const auto bytes = *Base64::decodeURL(approval.payload);
        return ordered_json::parse(bytes.begin(), bytes.end());
    };
    EXPECT_NE(payloadOf(first).at("approvedAt"), payloadOf(second).at("approvedAt"));
    EXPECT_EQ(payloadOf(first).at("hostKey"), payloadOf(second).at("hostKey"));
    EXPECT_NE(first.payload, second.payload);
    EXPECT_NE(first.signature, second.signature);
    EXPECT_NE(first.mac, second.mac);
}

TEST_F(EnrollmentApprovalTest, DictionaryHasTheFourKeysAndReadingRequiresThemAll) {
    const HostEnrollmentApproval approval = context.approve(host, deviceID, context.browserKey, now);
    const ordered_json dictionary = approval.dictionary();
    EXPECT_EQ(
        dictionary,
        (ordered_json{{"version", 1}, {"payload", approval.payload}, {"signature", approval.signature}, {"mac", approval.mac}}));
    EXPECT_EQ(HostEnrollmentApproval::fromJSON(dictionary), approval);
    for (const char* key : {"version", "payload", "signature", "mac"}) {
        ordered_json missing = dictionary;
        missing.erase(key);
        EXPECT_THROW(HostEnrollmentApproval::fromJSON(missing), platform::DecodingError) << key;
    }
    ordered_json otherVersion = dictionary;
    otherVersion["version"] = 7;
    EXPECT_EQ(HostEnrollmentApproval::fromJSON(otherVersion).version, 7);
    otherVersion["version"] = "1";
    EXPECT_THROW(HostEnrollmentApproval::fromJSON(otherVersion), platform::DecodingError);
}

TEST_F(EnrollmentApprovalTest, ExpiryIsThePayloadsSigned64BitIntegerAndNothingElse) {
    const auto payload = [](const std::string& json) { return Base64::encodeURL(bytesOf(json)); };
    const std::string standard = Base64::encode(bytesOf(R"({"expires":1765000120000})"));
    struct Row {
        const char* what;
        std::string payload;
        std::optional<int64_t> expiry;
    };
    const Row rows[] = {
        {"an integer", payload(R"({"expires":1765000120000,"kind":"host-enrollment-approved"})"), 1'765'000'120'000},
        {"the standard alphabet, padded", standard, 1'765'000'120'000},
        {"the largest signed 64-bit integer", payload(R"({"expires":9223372036854775807})"), INT64_MAX},
        {"a negative", payload(R"({"expires":-5})"), -5},
        {"a fraction", payload(R"({"expires":1765000120000.5})"), std::nullopt},
        {"1e300", payload(R"({"expires":1e300})"), std::nullopt},
        {"beyond a double", payload(R"({"expires":1e400})"), std::nullopt},
        {"beyond a signed 64 bits", payload(R"({"expires":9223372036854775808})"), std::nullopt},
        {"a string", payload(R"({"expires":"1765000120000"})"), std::nullopt},
        {"null", payload(R"({"expires":null})"), std::nullopt},
        {"a missing key", payload(R"({"createdAt":1765000000000})"), std::nullopt},
        {"a non-object", payload("[1765000120000]"), std::nullopt},
        {"a bare number", payload("1765000120000"), std::nullopt},
        {"malformed JSON", payload(R"({"expires":1765000120000)"), std::nullopt},
        {"bad base64", "eyJleHBpcmVzIjox*", std::nullopt},
        {"an empty payload", "", std::nullopt},
    };
    for (const auto& row : rows) {
        const HostEnrollmentApproval approval{1, row.payload, "signature", "mac"};
        EXPECT_EQ(approval.expiry(), row.expiry) << row.what;
    }
    EXPECT_EQ(context.approve(host, deviceID, context.browserKey, now).expiry(), context.expires);
}

}  // namespace
