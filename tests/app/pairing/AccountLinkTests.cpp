#include <array>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "native/App/pairing/AccountLink.h"
#include "native/App/pairing/CompactRepresentableKey.h"
#include "native/App/pairing/MacError.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/P256SigningKey.h"
#include "tests/support/VantoroTest.h"

using nlohmann::ordered_json;
using namespace vantoro;

namespace {

constexpr const char* kOtherAccount =
    "This setup link belongs to a different Google account. Sign in to Brasko with the account linked on this Mac.";
constexpr const char* kOtherWebsite = "This setup link is for another website. Use the Brasko website this Mac signed in with.";

std::string rawKeyText(const platform::P256SigningKey& key) { return platform::Base64::encodeURL(key.rawRepresentation()); }

AccountBinding binding(const std::string& endpoint = "https://brasko.example") {
    return {endpoint, "abcdefghijkm", rawKeyText(platform::P256SigningKey::generate()), "owner@example.com", "acct", 1.5e12};
}

// The payload's members, after checking that `key` signed its exact bytes.
ordered_json verifiedPayload(const ordered_json& packet, const platform::P256PublicKey& key) {
    const auto payload = platform::Base64::decodeURL(packet.at("payload").get<std::string>()).value();
    const auto signature = platform::Base64::decodeURL(packet.at("signature").get<std::string>()).value();
    EXPECT_TRUE(key.isValidSignature(signature, payload));
    return ordered_json::parse(payload.begin(), payload.end());
}

std::string macErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const MacError& error) {
        return error.text();
    }
    return "(passed)";
}

class AccountLinkTest : public vantoro::testing::VantoroTest {};

TEST_F(AccountLinkTest, ConnectURLTakesOneOfThreeFormsAndIgnoresTrailingSlashes) {
    const struct {
        const char* website;
        const char* linkID;
        const char* url;  // nullptr: none
    } cases[] = {
        {"https://brasko.example", "123456789", "https://brasko.example/123456789"},
        {"https://brasko.example//", "123456789", "https://brasko.example/123456789"},
        {"https://brasko.example", "abcdefghijkm", "https://brasko.example/#m=abcdefghijkm"},
        {"https://brasko.example", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012_-a",
         "https://brasko.example/#link-mac=ABCDEFGHIJKLMNOPQRSTUVWXYZ012_-a"},
        {"https://brasko.example", "12345678", nullptr},
        {"https://brasko.example", "1234567890", nullptr},
        {"https://brasko.example", "abcdefghijkl", nullptr},
        {"https://brasko.example", "abcdefghijko", nullptr},
        {"https://brasko.example", "abcdefghijk0", nullptr},
        {"https://brasko.example", "abcdefghijk1", nullptr},
        {"https://brasko.example", "Abcdefghijkm", nullptr},
    };
    for (const auto& item : cases) {
        const auto url = AccountLink::connectURL(QUrl(item.website), item.linkID);
        if (!item.url) {
            EXPECT_FALSE(url) << item.linkID;
        } else {
            ASSERT_TRUE(url) << item.linkID;
            EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), item.url);
        }
    }
}

TEST_F(AccountLinkTest, DisplayCodeKeepsDigitCodesAndGroupsOthersInThrees) {
    EXPECT_EQ(AccountLink::displayCode("123456"), "123456");
    EXPECT_EQ(AccountLink::displayCode("123456789"), "123456789");
    EXPECT_EQ(AccountLink::displayCode("abcdefghijkm"), "abc def ghi jkm");
    EXPECT_EQ(AccountLink::displayCode("12345678"), "123 456 78");
}

TEST_F(AccountLinkTest, CodeHashIsTheLowerCaseHexDigestOfTheCodeAsGiven) {
    EXPECT_EQ(AccountLink::codeHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_NE(AccountLink::codeHash(" abc"), AccountLink::codeHash("abc"));
}

TEST_F(AccountLinkTest, PacketsAreSignedOverTheirExactPayloadAndEachIsFresh) {
    const auto key = platform::P256SigningKey::generate();
    const auto first =
        AccountLink::packet("abcdefghijkm", rawKeyText(key), "host-link-poll", ordered_json::object(), 1'700'000'000'123);
    const auto second =
        AccountLink::packet("abcdefghijkm", rawKeyText(key), "host-link-poll", ordered_json::object(), 1'700'000'000'123);
    EXPECT_EQ(first.at("linkId"), "abcdefghijkm");
    const ordered_json payload = verifiedPayload(first, key.publicKey());
    EXPECT_EQ(payload.at("realm"), "vantoro-mac-v1");
    EXPECT_EQ(payload.at("kind"), "host-link-poll");
    EXPECT_EQ(payload.at("linkId"), "abcdefghijkm");
    EXPECT_EQ(payload.at("time"), 1'700'000'000'123);
    EXPECT_TRUE(std::regex_match(payload.at("nonce").get<std::string>(), std::regex("[0-9A-F]{32}")));
    EXPECT_NE(first.at("payload"), second.at("payload"));
    EXPECT_NE(first.at("signature"), second.at("signature"));

    const auto replaced = verifiedPayload(
        AccountLink::packet("abcdefghijkm", rawKeyText(key), "host-link-poll", {{"time", 5}, {"kind", "other"}, {"x", 1}}, 9),
        key.publicKey());
    EXPECT_EQ(replaced.at("time"), 5);
    EXPECT_EQ(replaced.at("kind"), "other");
    EXPECT_EQ(replaced.at("x"), 1);
}

TEST_F(AccountLinkTest, LinkKeysDecodeFromEitherAlphabetAndOtherTextIsRefused) {
    const auto key = platform::P256SigningKey::generate();
    const std::string standard = platform::Base64::encode(key.rawRepresentation());
    EXPECT_NO_THROW(AccountLink::packet("123456789", standard, "host-link-poll", ordered_json::object(), 1));
    EXPECT_EQ(macErrorOf([] { AccountLink::packet("123456789", "AAAA AAAA", "host-link-poll", ordered_json::object(), 1); }),
              "Saved Mac sign-in is invalid. Sign in again.");
    const std::string zero = platform::Base64::encodeURL(std::vector<uint8_t>(32, 0));
    EXPECT_THROW(AccountLink::packet("123456789", zero, "host-link-poll", ordered_json::object(), 1), platform::CryptoError);
}

TEST_F(AccountLinkTest, TheRegistrationPacketTiesTheCodeAndTheHostKeyToTheLink) {
    const auto linkKey = platform::P256SigningKey::generate();
    AccountBinding linked = binding();
    linked.LinkKey = rawKeyText(linkKey);
    const ordered_json payload = verifiedPayload(AccountLink::registration(linked, "the-code", "BHostKey"), linkKey.publicKey());
    EXPECT_EQ(payload.at("kind"), "host-link-register");
    EXPECT_EQ(payload.at("linkId"), linked.LinkID);
    EXPECT_EQ(payload.at("codeHash"), AccountLink::codeHash("the-code"));
    EXPECT_EQ(payload.at("publicKey"), "BHostKey");
}

TEST_F(AccountLinkTest, TheAccountCheckRefusesInItsOrderAndComparesHostsInLowerCase) {
    const ordered_json account = "acct";
    const ordered_json numeric = 7;
    const QUrl website("https://brasko.example");
    EXPECT_EQ(macErrorOf([&] { AccountLink::check(std::nullopt, &account, website); }), "Sign in with Google on this Mac first.");
    EXPECT_EQ(macErrorOf([&] { AccountLink::check(binding(), nullptr, website); }), kOtherAccount);
    EXPECT_EQ(macErrorOf([&] { AccountLink::check(binding(), &numeric, website); }), kOtherAccount);
    EXPECT_EQ(macErrorOf([&] { AccountLink::check(binding(), &account, QUrl("https://other.example")); }), kOtherWebsite);
    EXPECT_EQ(macErrorOf([&] { AccountLink::check(binding(), &account, website); }), "(passed)");
    // A website typed with capitals is the lower-cased origin a link carries.
    EXPECT_EQ(macErrorOf([&] { AccountLink::check(binding("https://Brasko.EXAMPLE/"), &account, website); }), "(passed)");
}

TEST_F(AccountLinkTest, TheQrImageIsScaledByWholeModulesWithinItsSize) {
    const auto small = AccountLink::qrImage("https://brasko.example/#m=abcdefghijkm", 0);
    ASSERT_TRUE(small);
    const int modules = small->width();
    EXPECT_EQ(small->height(), modules);
    const auto fitted = AccountLink::qrImage("https://brasko.example/#m=abcdefghijkm", 220);
    ASSERT_TRUE(fitted);
    const int scale = 220 / modules;
    EXPECT_EQ(fitted->width(), modules * scale);
    EXPECT_LE(fitted->width(), 220);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            ASSERT_EQ(fitted->pixel(x * scale + scale - 1, y * scale + scale - 1), small->pixel(x, y));
        }
    }
}

// Whether Y is at most p - Y, worked out by subtracting from the field prime.
bool smallerThanNegation(const platform::P256PublicKey& key) {
    const std::array<uint8_t, 32> prime{0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff,
                                        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const std::vector<uint8_t> point = key.x963Representation();
    std::array<uint8_t, 32> y{};
    std::copy(point.begin() + 33, point.end(), y.begin());
    std::array<uint8_t, 32> negated{};
    int borrow = 0;
    for (int index = 31; index >= 0; --index) {
        const int difference = prime[index] - y[index] - borrow;
        borrow = difference < 0 ? 1 : 0;
        negated[index] = static_cast<uint8_t>(difference + (borrow ? 256 : 0));
    }
    return y <= negated;
}

TEST_F(AccountLinkTest, GeneratedKeysAdmitTheCompactRepresentation) {
    int compact = 0;
    for (int draw = 0; draw < 64; ++draw) {
        const auto key = platform::P256SigningKey::generate().publicKey();
        EXPECT_EQ(CompactRepresentableKey::admitsCompactRepresentation(key), smallerThanNegation(key));
        if (smallerThanNegation(key)) ++compact;
    }
    EXPECT_GT(compact, 8) << "about half of all keys admit it";
    EXPECT_LT(compact, 56);
    for (int draw = 0; draw < 16; ++draw) EXPECT_TRUE(smallerThanNegation(CompactRepresentableKey::generate().publicKey()));
}

}  // namespace
