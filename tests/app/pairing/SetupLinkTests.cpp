#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "native/App/pairing/HostEnrollmentError.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/P256SigningKey.h"
#include "platform/encoding/Sha256.h"
#include "tests/doubles/SetupLinkFactory.h"
#include "tests/app/pairing/ErrorOutcome.h"
#include "tests/support/VantoroTest.h"

using nlohmann::ordered_json;
using namespace vantoro;
using namespace vantoro::testing;

namespace {

const std::string kWebsite = "https://brasko.example";

std::string payloadTextOf(const std::string& link) { return link.substr(link.find('=') + 1); }

class SetupLinkTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        now = clock().wallMilliseconds();
        link = SetupLinkFactory::issue(kWebsite, now);
    }

    std::string parseOutcome(const std::string& text, std::set<std::string> allowed = {kWebsite}) {
        return outcomeOf([&] { HostEnrollmentContext::parse(text, allowed, now); });
    }
    std::string withPayload(const ordered_json& payload) { return SetupLinkFactory::text(kWebsite + "/", payload); }

    int64_t now = 0;
    SetupLinkFactory::Link link;
};

TEST_F(SetupLinkTest, ValidLinkGivesItsContextWithTheSecretRedacted) {
    const HostEnrollmentContext context = HostEnrollmentContext::parse(link.text, {kWebsite}, now);
    EXPECT_EQ(context.origin, kWebsite);
    EXPECT_EQ(context.code, link.field("code"));
    EXPECT_EQ(context.codeHash, link.field("codeHash"));
    EXPECT_EQ(context.nonce, link.field("nonce"));
    EXPECT_EQ(context.browserKey, link.field("browserKey"));
    EXPECT_EQ(context.requestId, link.field("requestId"));
    EXPECT_EQ(context.createdAt, now);
    EXPECT_EQ(context.expires, now + 120'000);
    EXPECT_EQ(context.secret, link.secret);
    std::ostringstream printed;
    printed << context;
    EXPECT_EQ(printed.str(), "Host enrollment context (secret redacted)");
    EXPECT_EQ(context.description(), printed.str());
}

TEST_F(SetupLinkTest, PastedTextIsTrimmedAndGivesTheNormalisedWebsite) {
    const MacPairingRequest request = MacPairingRequest::parse("  " + link.text + " \r\n", kWebsite + "/", {});
    EXPECT_EQ(request.endpoint.toString().toStdString(), kWebsite);
    EXPECT_EQ(request.code, link.field("code"));
    ASSERT_TRUE(request.enrollment);
    EXPECT_EQ(*request.enrollment, HostEnrollmentContext::parse(link.text, {kWebsite}, now));
}

TEST_F(SetupLinkTest, AllowedWebsitesAreTheDefaultTheEnteredAndTheKnownOnes) {
    const auto fromWebsite = [&](const std::string& origin, const std::string& website,
                                 const std::vector<std::string>& known) {
        const auto issued = SetupLinkFactory::issue(origin, now);
        return outcomeOf([&] { MacPairingRequest::parse(issued.text, website, known); });
    };
    EXPECT_EQ(fromWebsite(MacPairingRequest::defaultWebsite, "not a website", {}), "ok");
    EXPECT_EQ(fromWebsite("https://saved.example", "", {"https://saved.example/"}), "ok");
    EXPECT_EQ(fromWebsite("https://entered.example", " https://ENTERED.example:443 \n", {}), "ok");
    EXPECT_EQ(fromWebsite("https://other.example", kWebsite, {"https://saved.example"}), "invalidLink");
    EXPECT_EQ(fromWebsite("https://brasko.example:8443", kWebsite, {}), "invalidLink");
    EXPECT_EQ(fromWebsite("https://brasko.example:8443", kWebsite + ":8443", {}), "ok");
    EXPECT_EQ(outcomeOf([&] { MacPairingRequest::parse(kWebsite + "/#pair=abc", kWebsite, {}); }),
              "Paste the complete setup link copied from Brasko.");
}

TEST_F(SetupLinkTest, LinkOriginIsComparedInItsNormalForm) {
    const std::string payloadText = payloadTextOf(link.text);
    EXPECT_EQ(parseOutcome("https://BRASKO.Example/#vantoro-pair-v2=" + payloadText), "ok");
    EXPECT_EQ(parseOutcome("https://brasko.example:443/#vantoro-pair-v2=" + payloadText), "ok");
    EXPECT_EQ(parseOutcome("https://brasko.example#vantoro-pair-v2=" + payloadText), "ok");

    ordered_json payload = link.payload;
    payload["origin"] = kWebsite + ":8443";
    const std::string withPort = SetupLinkFactory::text(kWebsite + ":8443/", payload);
    EXPECT_EQ(parseOutcome(withPort), "invalidLink");
    EXPECT_EQ(parseOutcome(withPort, {kWebsite, kWebsite + ":8443"}), "ok");
}

TEST_F(SetupLinkTest, LinkFormsThatAreRefused) {
    const std::string payloadText = payloadTextOf(link.text);
    const std::string fragment = "#vantoro-pair-v2=" + payloadText;
    // The first payload character written as a percent escape of itself.
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(payloadText[0]));
    const std::string escaped = "#vantoro-pair-v2=" + std::string(escape) + payloadText.substr(1);
    const std::string texts[] = {
        kWebsite + "/?x=1" + fragment,
        kWebsite + "/pair" + fragment,
        "https://user@brasko.example/" + fragment,
        "http://brasko.example/" + fragment,
        "HTTPS://brasko.example/" + fragment,
        kWebsite + "/" + escaped,
        kWebsite + "/" + fragment + "=",
        kWebsite + "/#vantoro-pair-v3=" + payloadText,
        kWebsite + "/",
        "https://brasko.example:0/" + fragment,
        "https://other.example/" + fragment,
    };
    for (const std::string& text : texts) EXPECT_EQ(parseOutcome(text), "invalidLink") << text;
}

TEST_F(SetupLinkTest, PayloadsThatAreRefused) {
    const auto changed = [&](const std::function<void(ordered_json&)>& change) {
        ordered_json payload = link.payload;
        change(payload);
        return withPayload(payload);
    };
    const auto bytes = [](size_t count, uint8_t first = 0x04) {
        std::vector<uint8_t> value(count, 7);
        value[0] = first;
        return platform::Base64::encodeURL(value);
    };
    const auto withCode = [](ordered_json& payload, const std::string& code) {
        payload["code"] = code;
        payload["codeHash"] = platform::Sha256::hex(code);
    };
    const std::vector<std::function<void(ordered_json&)>> changes = {
        [](ordered_json& p) { p["extra"] = 1; },
        [](ordered_json& p) { p.erase("nonce"); },
        [](ordered_json& p) { p["version"] = "1"; },
        [](ordered_json& p) { p["version"] = true; },
        [](ordered_json& p) { p["version"] = 2; },
        [](ordered_json& p) { p["origin"] = "https://other.example"; },
        [&](ordered_json& p) { withCode(p, SetupLinkFactory::randomToken(19)); },
        [&](ordered_json& p) { withCode(p, SetupLinkFactory::randomToken(19) + "."); },
        [](ordered_json& p) {
            std::string hash = p["codeHash"];
            std::transform(hash.begin(), hash.end(), hash.begin(), ::toupper);
            p["codeHash"] = hash;
        },
        [&](ordered_json& p) { p["nonce"] = bytes(15); },
        [&](ordered_json& p) { p["nonce"] = bytes(17); },
        [&](ordered_json& p) { p["nonce"] = p["nonce"].get<std::string>() + "=="; },
        [&](ordered_json& p) { p["browserKey"] = bytes(64); },
        [&](ordered_json& p) {
            auto key = platform::P256SigningKey::generate().publicKey().x963Representation();
            key[0] = 0x02;
            p["browserKey"] = platform::Base64::encodeURL(key);
        },
        [&](ordered_json& p) { p["secret"] = bytes(31); },
        [&](ordered_json& p) { p["secret"] = 32; },
        [](ordered_json& p) { p["requestId"] = SetupLinkFactory::randomToken(31); },
        [](ordered_json& p) { p["createdAt"] = p["createdAt"].get<double>() + 0.5; },
        [](ordered_json& p) { p["expires"] = std::to_string(p["expires"].get<int64_t>()); },
    };
    for (size_t index = 0; index < changes.size(); ++index) {
        EXPECT_EQ(parseOutcome(changed(changes[index])), "invalidLink") << "change " << index;
    }
    EXPECT_EQ(parseOutcome(changed([](ordered_json& p) { p["version"] = 1.0; })), "ok");
    EXPECT_EQ(parseOutcome(SetupLinkFactory::text(kWebsite + "/", ordered_json::array({link.payload}))), "invalidLink");
}

TEST_F(SetupLinkTest, PayloadBytesThatAreNoJsonAndKeysOffTheCurveKeepTheirOwnErrors) {
    const std::string notJSON = platform::Base64::encodeURL(std::vector<uint8_t>{'{', 'x'});
    EXPECT_EQ(parseOutcome(kWebsite + "/#vantoro-pair-v2=" + notJSON), "parser");
    ordered_json payload = link.payload;
    auto point = *platform::Base64::decodeURL(link.field("browserKey"));
    point.back() ^= 1;
    payload["browserKey"] = platform::Base64::encodeURL(point);
    EXPECT_EQ(parseOutcome(withPayload(payload)), "crypto");
}

TEST_F(SetupLinkTest, TheWindowIsTwoMinutesWithFiveSecondsOfEarlyClock) {
    struct Case {
        int64_t createdAt;
        int64_t expires;
        int64_t at;
        const char* outcome;
    };
    const int64_t t = now;
    const Case cases[] = {
        {t, t + 120'000, t - 5'000, "ok"},       {t, t + 120'000, t + 119'999, "ok"},
        {t, t + 120'000, t - 5'001, "expired"},  {t, t + 120'000, t + 120'000, "expired"},
        {t, t + 119'999, t, "expired"},          {t, t + 120'001, t, "expired"},
        {-1, 119'999, 0, "expired"},
    };
    for (const Case& c : cases) {
        ordered_json payload = link.payload;
        payload["createdAt"] = c.createdAt;
        payload["expires"] = c.expires;
        const std::string text = withPayload(payload);
        EXPECT_EQ(outcomeOf([&] { HostEnrollmentContext::parse(text, {kWebsite}, c.at); }), c.outcome)
            << c.createdAt << " " << c.expires << " at " << c.at;
    }
    // The clock the pasted link is checked against is the application's.
    clock().advance(std::chrono::milliseconds(120'000));
    EXPECT_EQ(outcomeOf([&] { MacPairingRequest::parse(link.text, kWebsite, {}); }), "expired");
}

TEST(MacPairingRequestTest, OriginOfAWebsiteAddress) {
    struct Case {
        const char* text;
        const char* origin;
    };
    const Case cases[] = {
        {" https://Brasko.EXAMPLE/ \n", "https://brasko.example"},
        {"https://brasko.example:443", "https://brasko.example"},
        {"https://brasko.example:8443/", "https://brasko.example:8443"},
        {"http://127.0.0.1:3000", "http://127.0.0.1:3000"},
        {"https:///", "Enter the Brasko website address."},
        {"https://brasko.example/app", "Enter the independent Brasko HTTPS address."},
        {"http://localhost", "Enter the independent Brasko HTTPS address."},
    };
    for (const Case& c : cases) {
        std::string result;
        try {
            result = MacPairingRequest::origin(c.text).toString().toStdString();
        } catch (const MacError& error) {
            result = error.text();
        }
        EXPECT_EQ(result, c.origin) << c.text;
    }
}

TEST(HostEnrollmentContextTest, CanonicalBase64URLOnly) {
    EXPECT_EQ(HostEnrollmentContext::decode("AAE", 4), (std::vector<uint8_t>{0, 1}));
    for (const char* text : {"", "AAF", "AAE=", "AA+E", "AA/E", "AAEAA", "AA E", "AAEAAQ"}) {
        EXPECT_EQ(outcomeOf([&] { HostEnrollmentContext::decode(text, 5); }), "invalidLink") << text;
    }
    EXPECT_EQ(HostEnrollmentContext::decode("AAEAAQ", 6).size(), 4u);
}

TEST(HostEnrollmentContextTest, JsonIntegersAreExactAndNotBooleans) {
    const ordered_json largest = 9'007'199'254'740'991LL;
    EXPECT_EQ(HostEnrollmentContext::integer(&largest), 9'007'199'254'740'991LL);
    const ordered_json accepted[] = {5, 5.0, -5, 0u, -9'007'199'254'740'991LL, 1e3};
    for (const ordered_json& value : accepted) {
        EXPECT_EQ(outcomeOf([&] { HostEnrollmentContext::integer(&value); }), "ok") << value;
    }
    const ordered_json refused[] = {5.5, true, "5", nullptr, 9'007'199'254'740'992LL, 9.1e15, ordered_json::array()};
    for (const ordered_json& value : refused) {
        EXPECT_EQ(outcomeOf([&] { HostEnrollmentContext::integer(&value); }), "invalidLink") << value;
    }
    EXPECT_EQ(outcomeOf([] { HostEnrollmentContext::integer(nullptr); }), "invalidLink");
}

}  // namespace
