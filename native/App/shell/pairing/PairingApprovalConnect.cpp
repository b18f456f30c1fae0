// The phone connect flow of the connect card: a code for the phone, its approval, then the pairing it hands over.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>

#include <QImage>
#include <QPointer>

#include "native/App/pairing/AccountLink.h"
#include "native/App/pairing/CompactRepresentableKey.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/pairing/PairingApproval.h"
#include "native/App/shell/pairing/PairingHost.h"
#include "native/App/shell/pairing/PairingText.h"
#include "native/App/shell/window/MainWindow.h"
#include "native/App/shell/window/QrCodeView.h"
#include "platform/encoding/Base64.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr double kDefaultRemainingMilliseconds = 300'000;
// A code's life beyond a day is no real answer; the countdown stays readable.
constexpr double kLongestRemainingMilliseconds = 86'400'000;
constexpr int kToleratedPollFailures = 4;
constexpr const char* kApprovalText = "Check the account and fingerprint in the window that opened, then choose Approve pairing.";

bool matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

std::string countdown(double secondsLeft) {
    const auto remaining = std::max<int64_t>(0, static_cast<int64_t>(secondsLeft));
    char seconds[8];
    std::snprintf(seconds, sizeof seconds, "%02d", static_cast<int>(remaining % 60));
    return "New code in " + std::to_string(remaining / 60) + ":" + seconds;
}

// The line beside a new code: who may connect with it.
std::string whoMayConnect(const std::optional<AccountBinding>& saved) {
    return saved ? "Only " + saved->Email + " can connect to this Mac."
                 : "The first phone you connect links this Mac to its Google account.";
}

platform::P256SigningKey linkSigningKey(const std::string& linkKey) {
    auto key = platform::P256SigningKey::fromBase64Raw(linkKey);
    if (!key) throw MacError::message("Saved Mac connection key is invalid.");
    return *key;
}

}  // namespace

void PairingApproval::runConnect() {
    // While quitting the task would end at once and the refresh it ends with would start it again.
    if (host_.quitting()) return;
    startConnect([this](platform::CancellationToken token) { return connectLoop(token); });
}

// This owner goes with the delegate, which may go away while a request is
// out, so nothing is touched after a wait until `alive` says it still exists.
QCoro::Task<void> PairingApproval::connectLoop(platform::CancellationToken token) {
    const QPointer<PairingApproval> alive(this);
    while (!token.isCancelled() && host_.connectWanted()) {
        enum class Ending { paired, again, failed } ending = Ending::again;
        std::string failure;
        try {
            auto attempt = connectOnce(token);
            ending = co_await attempt ? Ending::paired : Ending::again;
        } catch (const platform::CancellationError&) {
            ending = Ending::paired;
        } catch (const std::exception& error) {
            ending = Ending::failed;
            failure = error.what();
        }
        if (!alive) co_return;
        if (ending == Ending::paired) break;
        if (ending == Ending::again) continue;
        window_.showConnectStatus(QString::fromStdString(failure));
        try {
            auto wait = platform::Clock::current().pause(3s, token);
            co_await wait;
        } catch (const platform::CancellationError&) {
        }
        if (!alive) co_return;
    }
    endConnect();
}

void PairingApproval::endConnect() {
    connectTask_.reset();
    unscannedFailure_.reset();
    window_.clearConnectCode();
    host_.refreshWindow();
}

QCoro::Task<bool> PairingApproval::connectOnce(platform::CancellationToken token) {
    const QPointer<PairingApproval> alive(this);
    const auto checkStillWanted = [&alive, &token] {
        if (!alive) throw platform::CancellationError();
        token.checkCancellation();
    };
    const QUrl website =
        endpointURL(host_.savedAccount() ? host_.savedAccount()->Endpoint : window_.pairingWebsiteText().toStdString());
    const std::string linkKey = host_.savedAccount()
                                    ? host_.savedAccount()->LinkKey
                                    : platform::Base64::encodeURL(CompactRepresentableKey::generate().rawRepresentation());
    const platform::P256SigningKey key = linkSigningKey(linkKey);

    auto starting = postJSON(website, "api/device/host-link-start",
                             {{"linkKey", platform::Base64::encodeURL(key.publicKey().x963Representation())}});
    const ordered_json started = co_await starting;
    checkStillWanted();
    const std::optional<std::string> linkID = text(started, "linkId");
    const std::optional<std::string> code = text(started, "code");
    const std::optional<QUrl> connectURL = linkID ? AccountLink::connectURL(website, *linkID) : std::nullopt;
    if (!code || !matches(*code, "^[0-9]{6}$") || !connectURL) {
        throw MacError::message("Brasko returned an unreadable connection code.");
    }
    const auto remainingMember = started.find("remainingMs");
    const double remainingMs = remainingMember != started.end() && remainingMember->is_number()
                                   ? std::min(remainingMember->get<double>(), kLongestRemainingMilliseconds)
                                   : kDefaultRemainingMilliseconds;
    const double expiry = uptime() + remainingMs / 1000;

    const std::string address = connectURL->toString(QUrl::FullyEncoded).toStdString();
    const std::optional<QImage> image = AccountLink::qrImage(address, QrCodeView::side);
    window_.showConnectCode(image.value_or(QImage()), QString::fromStdString(address).remove("https://"),
                            QString::fromStdString(AccountLink::displayCode(*linkID)));
    // Why the last code's pairing failed is what the owner needs to read beside this one.
    window_.showConnectStatus(unscannedFailure_.value_or(QString::fromStdString(whoMayConnect(host_.savedAccount()))));
    host_.refreshWindow();

    int failures = 0;
    ordered_json approved;
    while (true) {
        if (uptime() >= expiry || !host_.connectWanted()) co_return false;
        window_.showConnectCountdown(QString::fromStdString(countdown(expiry - uptime())));
        auto wait = platform::Clock::current().pause(2s, token);
        co_await wait;
        checkStillWanted();
        ordered_json reply;
        try {
            const ordered_json packet = AccountLink::packet(*linkID, linkKey, "host-link-poll", ordered_json::object(),
                                                            platform::Clock::current().wallMilliseconds());
            auto polling = postJSON(website, "api/device/host-link-poll", packet);
            reply = co_await polling;
        } catch (const std::exception&) {
            checkStillWanted();
            if (failures >= kToleratedPollFailures) throw;
            if (uptime() >= expiry) co_return false;
            ++failures;
            continue;
        }
        checkStillWanted();
        const std::optional<std::string> status = text(reply, "status");
        if (status == "expired") co_return false;
        if (status == "approved") {
            approved = std::move(reply);
            break;
        }
        failures = 0;
    }

    // A scan reached this Mac: whatever becomes of it, the last code's failure is old news.
    unscannedFailure_.reset();
    const std::optional<std::string> email = text(approved, "email");
    const std::optional<std::string> account = text(approved, "account");
    const std::optional<std::string> setupLink = text(approved, "setupLink");
    if (!email || email->empty() || !account || !matches(*account, "^[0-9a-f]{64}$") || !setupLink) {
        throw MacError::message("The phone connection was incomplete. Scan the new code.");
    }
    if (host_.savedAccount() && host_.savedAccount()->Account != *account) {
        throw MacError::message(
            "This setup link belongs to a different Google account. Sign in to Brasko with the account linked on this Mac.");
    }
    linkPhone(AccountBinding{withoutOuterSlashes(website.toString(QUrl::FullyEncoded).toStdString()), *linkID, linkKey, *email,
                             *account, static_cast<double>(platform::Clock::current().wallMilliseconds())});
    window_.showConnectStatus(kApprovalText);
    const std::optional<std::string> previousSignature =
        host_.savedPairing() ? std::optional(host_.savedPairing()->pairingSignature()) : std::nullopt;
    window_.showSetupLink(QString::fromStdString(*setupLink));
    pair();
    while (running()) {
        try {
            auto wait = platform::Clock::current().pause(300ms, token);
            co_await wait;
        } catch (const platform::CancellationError&) {
            if (alive) dropLinkedPhone();
            throw;
        }
        checkStillWanted();
    }
    window_.clearSetupLink();
    const bool changed =
        host_.savedPairing() && (!previousSignature || host_.savedPairing()->pairingSignature() != *previousSignature);
    if (lastApproved() || changed) {
        host_.endPairNewMode();
        host_.showWindow();
        if (takeAccessResume()) host_.startAccess();
        dropLinkedPhone();
        co_return true;
    }
    unscannedFailure_ = window_.pairingFeedbackText();
    window_.showConnectStatus(*unscannedFailure_);
    dropLinkedPhone();
    co_return false;
}

}  // namespace vantoro::shell
