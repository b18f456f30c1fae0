#include <fstream>

#include <QProcess>
#include <gtest/gtest.h>

#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/HostEnrollmentError.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/P256SigningKey.h"
#include "platform/encoding/Sha256.h"
#include "tests/doubles/DeviceInfoChildPath.h"
#include "tests/app/pairing/ErrorOutcome.h"
#include "tests/app/pairing/KeychainTest.h"
#include "tests/app/pairing/OutputCapture.h"
#include "tests/app/pairing/WebsiteTest.h"

using nlohmann::ordered_json;
using namespace vantoro;
using namespace vantoro::platform;
using namespace vantoro::testing;

namespace {

int64_t now() { return Clock::current().wallMilliseconds(); }

// Every form a 32-byte private key could be printed or stored in.
std::vector<std::string> clearForms(const std::vector<uint8_t>& raw) {
    std::string upper = Sha256::hex(raw);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    return {Base64::encodeURL(raw), Base64::encode(raw), Sha256::hex(raw), upper, std::string(raw.begin(), raw.end())};
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pairing flow's website exchanges, up to a saved pairing.
class PairingRoundTripTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        KeyringSession::shared();
        removeApplicationItems();
    }

    void TearDown() override {
        removeApplicationItems();
        WebsiteTest::TearDown();
    }

    // Parses the link, asks for its pairing information, checks the browser,
    // registers `key` and approves the browser: the configuration to save.
    HostConfiguration pair(const std::string& linkText, const P256SigningKey& key, ordered_json& info) {
        const MacPairingRequest request = MacPairingRequest::parse(linkText, site().origin(), {});
        const HostEnrollmentContext& context = request.enrollment.value();
        info = runTask(postJSON(request.endpoint, "api/device/pair-info", {{"code", request.code}}));
        context.verifyBrowser(info.at("browserKey"), info.at("requestId"), now());
        const std::string hostKey = Base64::encodeURL(key.publicKey().x963Representation());
        const ordered_json registered = runTask(postJSON(
            request.endpoint, "api/device/register", {{"code", request.code}, {"publicKey", hostKey}, {"name", "My Mac"}}));

        HostConfiguration configuration;
        configuration.DeviceID = registered.at("id");
        configuration.EnrollmentApproval = context.approve(key, configuration.DeviceID, info.at("browserKey"), now());
        configuration.Endpoint = request.endpoint.toString(QUrl::FullyEncoded).toStdString();
        configuration.PrivateKey = Base64::encodeURL(key.rawRepresentation());
        configuration.BrowserKey = info.at("browserKey");
        configuration.BrowserName = info.at("browserName");
        configuration.OwnerEmail = info.at("email");
        configuration.PairedAt = registered.at("pairedAt").get<double>();
        return configuration;
    }

    ordered_json postSigned(const HostConfiguration& configuration, const std::string& path, const ordered_json& body) {
        return runTask(postJSON(endpointURL(configuration.Endpoint), path, deviceEnvelope(configuration, path, body)));
    }
};

TEST_F(PairingRoundTripTest, SetupLinkToSavedPairingToSignedRequestOfAFreshProcess) {
    OutputCapture capture(home() / "printed.txt");
    const P256SigningKey key = P256SigningKey::generate();
    const P256SigningKey linkKey = P256SigningKey::generate();
    const auto link = site().issueSetupLink(now());

    ordered_json info;
    const HostConfiguration configuration = pair("  " + link.text + " \n", key, info);
    EXPECT_EQ(configuration.Endpoint, site().origin());
    IdentityStore::save(configuration);
    const AccountBinding binding{configuration.Endpoint, "123456789", Base64::encodeURL(linkKey.rawRepresentation()),
                                 "owner@example.com", info.at("account"), static_cast<double>(now())};
    AccountStore::save(binding);
    postSigned(configuration, "/api/device/paired", {{"enrollmentApproval", configuration.EnrollmentApproval->dictionary()}});

    const std::filesystem::path authority = home() / "authority.pem";
    std::ofstream(authority) << site().authorityPEM();
    QProcess child;
    child.start(QString::fromStdString(deviceInfoChildPath()), {QString::fromStdString(authority.string())});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const std::string childOutput = child.readAllStandardOutput().toStdString();
    const std::string childErrors = child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << childOutput << childErrors;

    const ordered_json reloaded = ordered_json::parse(childOutput.substr(0, childOutput.find('\n')), nullptr, false);
    ASSERT_TRUE(reloaded.is_object()) << childOutput << childErrors;
    EXPECT_EQ(reloaded.value("deviceId", ""), configuration.DeviceID);
    EXPECT_EQ(reloaded.value("hostKey", ""), Base64::encodeURL(key.publicKey().x963Representation()));
    EXPECT_EQ(reloaded.value("linkPublicKey", ""), Base64::encodeURL(linkKey.publicKey().x963Representation()));
    EXPECT_EQ(reloaded.value("account", ""), "account-1");
    EXPECT_EQ(reloaded.value("reply", ordered_json()).value("browserName", ""), "Owner's phone");

    const auto verdicts = site().signedRequests();
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(verdicts[0].path, "/api/device/paired");
    EXPECT_TRUE(verdicts[0].envelopeVerified) << verdicts[0].failure;
    EXPECT_EQ(verdicts[0].approvalVerified, std::optional<bool>(true)) << verdicts[0].failure;
    EXPECT_EQ(verdicts[1].path, "/api/device/info");
    EXPECT_EQ(verdicts[1].deviceId, configuration.DeviceID);
    EXPECT_TRUE(verdicts[1].envelopeVerified) << verdicts[1].failure;

    // Neither private key is anywhere in the clear: not in the keyring's
    // files, not in anything this test or its child printed.
    const std::string printed = capture.finish() + childOutput + childErrors;
    std::vector<std::string> secrets = clearForms(key.rawRepresentation());
    const std::vector<std::string> linkSecrets = clearForms(linkKey.rawRepresentation());
    secrets.insert(secrets.end(), linkSecrets.begin(), linkSecrets.end());
    size_t keyringFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KeyringSession::shared().keyringDirectory())) {
        if (!entry.is_regular_file()) continue;
        ++keyringFiles;
        const std::string stored = fileText(entry.path());
        for (const std::string& secret : secrets) EXPECT_EQ(stored.find(secret), std::string::npos) << entry.path();
    }
    EXPECT_GT(keyringFiles, 0u);
    for (const std::string& secret : secrets) EXPECT_EQ(printed.find(secret), std::string::npos);
}

TEST_F(PairingRoundTripTest, TamperedExpiredForeignAndUnknownLinksGiveTheirErrors) {
    const auto link = site().issueSetupLink(now());
    ordered_json payload = link.payload;
    payload["code"] = SetupLinkFactory::randomToken(20);  // its hash no longer matches
    EXPECT_EQ(outcomeOf([&] { MacPairingRequest::parse(SetupLinkFactory::text(site().origin(), payload), site().origin(), {}); }),
              "invalidLink");

    // A link naming another request than the website reports for its code.
    payload = link.payload;
    payload["requestId"] = SetupLinkFactory::randomToken(32);
    const MacPairingRequest swapped =
        MacPairingRequest::parse(SetupLinkFactory::text(site().origin(), payload), site().origin(), {});
    const ordered_json info = post("api/device/pair-info", {{"code", swapped.code}});
    EXPECT_EQ(outcomeOf([&] { swapped.enrollment->verifyBrowser(info.at("browserKey"), info.at("requestId"), now()); }),
              "browserMismatch");

    const auto expired = site().issueSetupLink(now() - 120'001);
    EXPECT_EQ(outcomeOf([&] { MacPairingRequest::parse(expired.text, site().origin(), {}); }),
              "expired");

    const auto foreign = SetupLinkFactory::issue("https://other.example", now());
    EXPECT_EQ(outcomeOf([&] { MacPairingRequest::parse(foreign.text, site().origin(), {}); }),
              "invalidLink");

    // Well formed, but the website never issued it.
    const auto unknown = SetupLinkFactory::issue(site().origin(), now());
    const MacPairingRequest request = MacPairingRequest::parse(unknown.text, site().origin(), {});
    EXPECT_EQ(outcomeOf([&] { post("api/device/pair-info", {{"code", request.code}}); }),
              "This setup link expired or belongs to another website. Create a new link on the same Brasko website, "
              "then paste the complete link here.");
}

TEST_F(PairingRoundTripTest, WebsiteRefusesTamperedApprovalsAndEnvelopes) {
    ordered_json info;
    HostConfiguration configuration = pair(site().issueSetupLink(now()).text, P256SigningKey::generate(), info);
    const auto refusal = [&](const ordered_json& body, const std::function<void(ordered_json&)>& tamper) {
        ordered_json envelope = deviceEnvelope(configuration, "/api/device/paired", body);
        tamper(envelope);
        return outcomeOf([&] { runTask(postJSON(endpointURL(configuration.Endpoint), "/api/device/paired", envelope)); });
    };
    const auto flip = [](std::string text, size_t index) {
        text[index] = text[index] == 'A' ? 'B' : 'A';
        return text;
    };
    HostEnrollmentApproval approval = *configuration.EnrollmentApproval;
    approval.signature = flip(approval.signature, 10);
    EXPECT_EQ(refusal({{"enrollmentApproval", approval.dictionary()}}, [](ordered_json&) {}),
              "refused: The approval's MAC does not verify.");
    EXPECT_EQ(refusal({}, [&](ordered_json& envelope) { envelope["payload"] = flip(envelope["payload"], 20); }),
              "refused: The envelope's signature does not verify.");
    EXPECT_EQ(refusal({{"enrollmentApproval", configuration.EnrollmentApproval->dictionary()}}, [](ordered_json&) {}), "ok");
}

}  // namespace
