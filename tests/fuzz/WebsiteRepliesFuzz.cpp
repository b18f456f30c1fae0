// The website's replies and the records kept from them. First the input as
// an answer's body, before any parse: a request's reply judged at a success,
// a refusal and a failure status, then read as the closing of the previous
// control session, and the update policy's answer. Then the input as a
// parsed reply: the update policy (decode, its check against the website,
// the version comparisons), the saved pairing with its approved browsers and
// signing key, the account binding, and the pair-info reply's account checked
// against a binding.
#include <optional>

#include <gtest/gtest.h>

#include <QUrl>

#include "native/App/access/ControlSessionClosed.h"
#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/AccountLink.h"
#include "native/App/pairing/ApprovedBrowser.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonReader.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

const QUrl kWebsite("https://brasko.vantoro.com");

// A reply the website sent that this Mac does not act on is refused, or a
// record kept from one that does not decode.
template <typename Read>
void replyRefusals(Read read) {
    refusalsAllowed<MacError, platform::DecodingError>(read);
}

void readAnswers(std::string_view body) {
    const QByteArray bytes(body.data(), static_cast<qsizetype>(body.size()));
    for (const int status : {200, 403, 500}) {
        refusalsAllowed<MacError, JsonParseError, JsonRangeError>([&] {
            requireControlSessionClosed(websiteReply(WebsiteAnswer{status, bytes, AnswerBody::whole}));
        });
    }
    replyRefusals([&] { MacUpdatePolicy::fromAnswer(WebsiteAnswer{200, bytes, AnswerBody::whole}, kWebsite); });
}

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
    // Key bytes that are no P-256 private key are the crypto library's error, as the key's reader documents.
    refusalsAllowed<MacError, platform::CryptoError>([&] { pairing.signingKey(); });
}

void checkAccount(const nlohmann::json& reply) {
    const AccountBinding binding{"https://brasko.vantoro.com", "link", "key", "owner@example.com", "account-1", 1.7e12};
    const nlohmann::ordered_json account = reply.is_object() && reply.contains("account") ? reply["account"] : reply;
    AccountLink::check(binding, &account, kWebsite);
}

}  // namespace

void websiteReplies(const uint8_t* data, size_t size) {
    const auto text = textOf(data, size);
    readAnswers(text);
    std::optional<nlohmann::json> parsed;
    refusalsAllowed<JsonParseError, JsonRangeError>([&] { parsed = platform::JsonReader::parse(text); });
    if (!parsed) return;
    const nlohmann::json& reply = *parsed;
    replyRefusals([&] { readPolicy(reply); });
    replyRefusals([&] { readPairing(reply); });
    replyRefusals([&] { ApprovedBrowser::fromJSON(reply).json(); });
    replyRefusals([&] { AccountBinding::fromJSON(reply); });
    replyRefusals([&] { checkAccount(reply); });
}

TEST(WebsiteRepliesFuzz, ReplaysItsCorpus) { replayCorpus("websiteReplies", websiteReplies); }

}  // namespace vantoro::fuzz
