// The website's replies and the records kept from them: the update policy
// (decode, its check against the website, the version comparisons), the
// saved pairing with its approved browsers and signing key, the account
// binding, and the pair-info reply's account checked against a binding.
#include <gtest/gtest.h>

#include <QUrl>

#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/AccountLink.h"
#include "native/App/pairing/ApprovedBrowser.h"
#include "native/App/pairing/HostConfiguration.h"
#include "platform/encoding/JsonReader.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

const QUrl kWebsite("https://brasko.vantoro.com");

void readPolicy(const nlohmann::json& reply) {
    const auto policy = MacUpdatePolicy::fromJSON(reply);
    policy.requiresUpdate("0.1.119");
    policy.offersNewerThan("0.1.119");
    if (policy.latestVersion) MacUpdatePolicy::parts(*policy.latestVersion);
    policy.validate(kWebsite);
}

void readPairing(const nlohmann::json& record) {
    const auto pairing = HostConfiguration::fromJSON(record);
    pairing.approvedBrowserNames();
    pairing.pairingSignature();
    pairing.json();
    pairing.signingKey();
}

void checkAccount(const nlohmann::json& reply) {
    const AccountBinding binding{"https://brasko.vantoro.com", "link", "key", "owner@example.com", "account-1", 1.7e12};
    const nlohmann::ordered_json account = reply.is_object() && reply.contains("account") ? reply["account"] : reply;
    AccountLink::check(binding, &account, kWebsite);
}

}  // namespace

void websiteReplies(const uint8_t* data, size_t size) {
    nlohmann::json reply;
    try {
        reply = platform::JsonReader::parse(textOf(data, size));
    } catch (const std::exception&) {
        return;
    }
    refusalsAllowed([&] { readPolicy(reply); });
    refusalsAllowed([&] { readPairing(reply); });
    refusalsAllowed([&] { ApprovedBrowser::fromJSON(reply).json(); });
    refusalsAllowed([&] { AccountBinding::fromJSON(reply); });
    refusalsAllowed([&] { checkAccount(reply); });
}

TEST(WebsiteRepliesFuzz, ReplaysItsCorpus) { replayCorpus("websiteReplies", websiteReplies); }

}  // namespace vantoro::fuzz
