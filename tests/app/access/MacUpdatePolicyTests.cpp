#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "native/App/access/ConnectionNotice.h"
#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/access/SessionListenerFailure.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/TransportError.h"
#include "platform/encoding/DecodingError.h"
#include "tests/app/pairing/WebsiteTest.h"

namespace vantoro::testing {
namespace {

const QUrl kWebsite("https://brasko.example/");

MacUpdatePolicy policy(std::string minimum, std::optional<std::string> latest = std::nullopt) {
    MacUpdatePolicy made;
    made.product = "vantoro-mac";
    made.origin = "https://brasko.example";
    made.minimumVersion = std::move(minimum);
    if (latest) {
        made.available = true;
        made.latestVersion = latest;
        made.bytes = 1024;
        made.sha256 = std::string(64, 'a');
    }
    return made;
}

std::string refusal(const MacUpdatePolicy& candidate) {
    try {
        candidate.validate(kWebsite);
    } catch (const MacError& error) {
        return error.text();
    }
    return "";
}

TEST(MacUpdatePolicyTest, ValidationNamesWhatIsWrong) {
    struct Case {
        const char* name;
        MacUpdatePolicy policy;
        std::string refusal;
    };
    auto foreign = policy("0.0.0");
    foreign.origin = "https://elsewhere.example";
    auto product = policy("0.0.0");
    product.product = "vantoro-ios";
    auto oversized = policy("1.0.0", "1.0.0");
    oversized.bytes = MacUpdatePolicy::maxArchiveBytes + 1;
    auto upperHex = policy("1.0.0", "1.0.0");
    upperHex.sha256 = std::string(64, 'A');
    auto slashes = policy("0.0.0");
    slashes.origin = "//https://brasko.example//";
    const std::vector<Case> cases{
        {"no minimum", policy("0.0.0"), ""},
        {"origin with extra slashes at its ends", slashes, ""},
        {"an installer that reaches the minimum", policy("1.2.0", "1.10.0"), ""},
        {"another website", foreign, MacUpdatePolicy::unverifiedText},
        {"another product", product, MacUpdatePolicy::unverifiedText},
        {"a minimum without numbers", policy("1.2"), MacUpdatePolicy::unverifiedText},
        {"an archive over 256 MiB", oversized, MacUpdatePolicy::unverifiedText},
        {"a digest in capitals", upperHex, MacUpdatePolicy::unverifiedText},
        {"a minimum without installer", policy("1.0.0"), MacUpdatePolicy::noInstallerText},
        {"an installer below the minimum", policy("2.0.0", "1.9.9"), MacUpdatePolicy::noInstallerText},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        EXPECT_EQ(refusal(one.policy), one.refusal);
    }
}

TEST(MacUpdatePolicyTest, VersionsCompareNumberByNumber) {
    EXPECT_EQ(MacUpdatePolicy::parts("1.10.0"), (MacUpdatePolicy::Version{1, 10, 0}));
    for (const char* bad : {"1.2", "1.2.3.4", "1.2.x", " 1.2.3", "1234567.0.0", ""}) {
        EXPECT_FALSE(MacUpdatePolicy::parts(bad)) << bad;
    }
    EXPECT_FALSE(policy("1.9.3").requiresUpdate("1.10.0"));
    EXPECT_FALSE(policy("1.10.0").requiresUpdate("1.10.0"));
    EXPECT_TRUE(policy("1.10.0").requiresUpdate("1.9.9"));
    EXPECT_TRUE(policy("1.0.0").requiresUpdate("dev")) << "an installed version without numbers cannot be judged";
}

TEST(ConnectionNoticeTest, TheRefusalNamesThePairingAndLongOutagesCalmDown) {
    const auto refused = std::make_exception_ptr(MacError::refused("any sentence"));
    const auto other = std::make_exception_ptr(MacError::message("The previous control session could not be closed."));
    EXPECT_EQ(ConnectionNotice::text(refused, 1), ConnectionNotice::refusedText);
    EXPECT_EQ(ConnectionNotice::text(refused, 30), ConnectionNotice::refusedText);
    EXPECT_EQ(ConnectionNotice::text(other, 9), ConnectionNotice::reconnectingText);
    EXPECT_EQ(ConnectionNotice::text(nullptr, 9), ConnectionNotice::reconnectingText);
    EXPECT_EQ(ConnectionNotice::text(other, 10), ConnectionNotice::keepTryingText);
}

class MacUpdatePolicyFetchTest : public WebsiteTest {
protected:
    // What the fetch ended with: "ok", the MacError's text, or the error's kind.
    std::string fetchOutcome() {
        try {
            runTask(MacUpdatePolicy::fetch(endpoint()));
        } catch (const SessionListenerFailure&) {
            return "temporarily unavailable";
        } catch (const MacError& error) {
            return error.text();
        } catch (const platform::DecodingError&) {
            return "undecodable";
        }
        return "ok";
    }
};

TEST_F(MacUpdatePolicyFetchTest, TheWebsitesAnswersBecomeAPolicyOrTheirError) {
    EXPECT_EQ(fetchOutcome(), "ok");
    const auto policy = runTask(MacUpdatePolicy::fetch(endpoint()));
    EXPECT_EQ(policy.minimumVersion, "0.0.0");
    EXPECT_EQ(site().requests().back().method, "GET");
    EXPECT_EQ(site().requests().back().path, "/api/update-policy");

    const std::string valid =
        R"({"product":"vantoro-mac","origin":")" + site().origin() + R"(","minimumVersion":"0.0.0","available":false,"pad":")";
    struct Case {
        const char* name;
        WebsiteDouble::Reply reply;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {"429", {429, "{}"}, "temporarily unavailable"},
        {"500", {500, "{}"}, "temporarily unavailable"},
        {"599", {599, "{}"}, "temporarily unavailable"},
        {"404", {404, "{}"}, MacUpdatePolicy::unreachableText},
        {"a redirect", {302, "{}", {{"Location", "https://elsewhere.example/"}}}, MacUpdatePolicy::unreachableText},
        {"16383 bytes", {200, valid + std::string(16'383 - valid.size() - 2, 'x') + "\"}"}, "ok"},
        {"16384 bytes", {200, valid + std::string(16'384 - valid.size() - 2, 'x') + "\"}"}, MacUpdatePolicy::unreachableText},
        {"16384 bytes of a 503", {503, std::string(16'384, ' ')}, "temporarily unavailable"},
        {"16384 bytes of a 404", {404, std::string(16'384, ' ')}, MacUpdatePolicy::unreachableText},
        // The rest never comes: only the bound ends these before the deadline does.
        {"16384 bytes announced",
         {200, valid, {}, false, WebsiteDouble::Reply::Delivery::announcedThenStall, 16'384},
         MacUpdatePolicy::unreachableText},
        {"16384 bytes without a length",
         {200, std::string(16'384, ' '), {}, false, WebsiteDouble::Reply::Delivery::unlengthedThenStall},
         MacUpdatePolicy::unreachableText},
        {"not a policy", {200, R"({"product":"vantoro-mac"})"}, "undecodable"},
        {"another website's policy",
         {200, R"({"product":"vantoro-mac","origin":"https://elsewhere.example","minimumVersion":"0.0.0","available":false})"},
         MacUpdatePolicy::unverifiedText},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        site().script("/api/update-policy", one.reply);
        EXPECT_EQ(fetchOutcome(), one.outcome);
    }
}

}  // namespace
}  // namespace vantoro::testing
