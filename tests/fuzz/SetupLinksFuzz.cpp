// Setup links and the approvals made from them. The input's first part is a
// pasted link, read as the enrollment context (origin, fragment, canonical
// base64url, the ten-key payload, its integers, the browser key on the curve)
// and as a pairing request; the second and third are the browser key and
// request id the website reports for it; the fourth an approval record. A
// context that parses is approved with a fixed Mac key, as the pairing does.
#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include "native/App/pairing/HostEnrollmentApproval.h"
#include "native/App/pairing/HostEnrollmentContext.h"
#include "native/App/pairing/HostEnrollmentError.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonReader.h"
#include "platform/encoding/P256SigningKey.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

// The seeds' links were made at this time; the two-minute window lies around it.
constexpr int64_t kNow = 1'765'000'000'000;
constexpr const char* kDeviceID = "mac_AAAAAAAAAAAAAAAAAAAAAA";

// A link or browser that cannot be approved, a website address refused, a
// record that does not decode, the JSON parser's two, and the crypto
// library's error for a browser key of the right form off the curve (as the
// link's readers document).
template <typename Read>
void linkRefusals(Read read) {
    refusalsAllowed<HostEnrollmentError, MacError, platform::CryptoError, platform::DecodingError, JsonParseError,
                    JsonRangeError>(read);
}

const platform::P256SigningKey& macKey() {
    static const auto key = platform::P256SigningKey::generate();
    return key;
}

void readContext(std::string_view link, std::string_view browserKey, std::string_view requestId) {
    const std::set<std::string> origins{MacPairingRequest::defaultWebsite, "https://127.0.0.1:8443"};
    const auto context = HostEnrollmentContext::parse(std::string(link), origins, kNow);
    context.description();
    linkRefusals([&] { context.verifyBrowser(std::string(browserKey), std::string(requestId), kNow); });
    const auto approval = context.approve(macKey(), kDeviceID, context.browserKey, kNow);
    platform::Base64::decodeEitherAlphabet(approval.payload);
    // An approval this Mac made that read back with another expiry would never be confirmed to the website.
    if (approval.expiry() == context.expires) return;
    std::cerr << "an approval does not read back with its link's expiry: " << approval.payload << "\n";
    std::abort();
}

}  // namespace

void setupLinks(const uint8_t* data, size_t size) {
    const auto parts = partsOf(textOf(data, size));
    const std::string link(partAt(parts, 0));
    linkRefusals([&] { readContext(link, partAt(parts, 1), partAt(parts, 2)); });
    linkRefusals([&] { MacPairingRequest::parse(link, "https://127.0.0.1:8443", {"https://example.com"}); });
    linkRefusals([&] { HostEnrollmentContext::decode(link, 4096); });
    linkRefusals([&] {
        const auto approval = HostEnrollmentApproval::fromJSON(platform::JsonReader::parse(partAt(parts, 3)));
        approval.dictionary();
        approval.expiry();
    });
}

TEST(SetupLinksFuzz, ReplaysItsCorpus) { replayCorpus("setupLinks", setupLinks); }

}  // namespace vantoro::fuzz
