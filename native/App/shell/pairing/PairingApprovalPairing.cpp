// The pairing flow from the setup-link field: the website's pairing request, the owner's approval and the save.

#include <exception>

#include <QSysInfo>

#include "native/App/pairing/AccountLink.h"
#include "native/App/pairing/AccountStore.h"
#include "native/App/pairing/CompactRepresentableKey.h"
#include "native/App/pairing/HostEnrollmentError.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "native/App/pairing/SignedRequest.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/pairing/PairingApproval.h"
#include "native/App/shell/pairing/PairingHost.h"
#include "native/App/shell/pairing/PairingText.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/shell/window/MainWindow.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/P256PublicKey.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using nlohmann::ordered_json;

constexpr const char* kPairingChangedText = "Pairing changed. Create a new code and try again.";
constexpr const char* kConfirmationRetryText = "Pairing saved on this Mac. Enabling access will retry website confirmation.";
constexpr const char* kLateApprovalText = "The approval came too late. Scan the new code and approve within two minutes.";

std::string absoluteText(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

const ordered_json* member(const ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<double> number(const ordered_json& object, const char* key) {
    const ordered_json* value = member(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::string computerName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? "My Mac" : name.toStdString();
}

// The browser key must be base64url of a valid P-256 point; only the text is
// shown, compared and saved later.
void requireBrowserKey(const std::optional<std::string>& key) {
    const auto bytes = key ? platform::Base64::decodeEitherAlphabet(*key) : std::nullopt;
    if (!bytes) throw MacError::message("Controller key is missing.");
    platform::P256PublicKey::fromX963(*bytes);
}

// Whether the saved pairing's device key can still sign, so that a browser
// can be added to it.
bool signable(const HostConfiguration& pairing) {
    try {
        pairing.signingKey();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs `step`, which tests the setup link's two minutes; a window that has
// passed is the owner's late answer, whose sentence the enrollment error
// lacks. The error's other cases keep their own.
template <typename Step>
auto inTime(const Step& step) -> decltype(step()) {
    try {
        return step();
    } catch (const HostEnrollmentError& error) {
        if (error.errorCase() != HostEnrollmentError::Case::expired) throw;
        throw MacError::message(kLateApprovalText);
    }
}

// An answer given after the setup link's two minutes tells the website
// nothing: a registration or an added browser would stay on the website,
// while this Mac refuses to sign the late approval and saves nothing.
void requireTimelyAnswer(const std::optional<HostEnrollmentContext>& enrollment) {
    if (enrollment) inTime([&] { enrollment->checkWindow(nowMilliseconds()); });
}

// The approval is signed when the road's request has come back; the window
// can pass while that request is out, and the owner reads that as late too.
HostEnrollmentApproval approveInTime(const HostEnrollmentContext& enrollment, const platform::P256SigningKey& key,
                                     const std::string& deviceID, const std::string& browserKey) {
    return inTime([&] { return enrollment.approve(key, deviceID, browserKey, nowMilliseconds()); });
}

// A best-effort notice whose outcome changes nothing here.
QCoro::Task<void> postIgnoringFailure(QUrl website, std::string path, ordered_json body) {
    try {
        auto posted = postJSON(website, path, std::move(body));
        co_await posted;
    } catch (const std::exception&) {
    }
}

// Tells the website the pairing is saved; a failure leaves the retry to the next enabling of access.
QCoro::Task<void> confirmPaired(MainWindow& window, HostConfiguration saved, ordered_json confirmation,
                                std::optional<HostEnrollmentApproval> approval, std::string browserName) {
    if (approval) confirmation["enrollmentApproval"] = approval->dictionary();
    try {
        auto paired = SignedRequest::post(saved, "/api/device/paired", confirmation);
        co_await paired;
        window.showPairingFeedback(QString::fromStdString("Pairing successful · " + browserName + " approved."));
    } catch (const std::exception&) {
        window.showPairingFeedback(kConfirmationRetryText);
    }
}

}  // namespace

void PairingApproval::pair() {
    if (running() || host_.quitting()) return;
    const std::optional<AccountBinding> binding = bindingFor(host_.savedAccount());
    if (!binding) {
        window_.showPairingFeedback("Connect your phone with the QR code first.");
        host_.refreshWindow();
        return;
    }
    const std::string link = window_.setupLinkText().trimmed().toStdString();
    const std::string website = window_.pairingWebsiteText().toStdString();
    running_ = true;
    window_.showPairingFeedback("Checking setup link…");
    host_.refreshWindow();
    ShellTask::start([this, link, website, binding = *binding] { return runPairing(link, website, binding); });
}

QCoro::Task<void> PairingApproval::runPairing(std::string link, std::string website, AccountBinding binding) {
    PairingOutcome outcome;
    try {
        auto steps = pairingSteps(std::move(link), std::move(website), std::move(binding));
        outcome = co_await steps;
    } catch (const std::exception& error) {
        window_.showPairingFeedback(QString::fromStdString(std::string("Pairing not completed: ") + error.what()));
    }
    finishPairing(outcome);
}

QCoro::Task<PairingApproval::PairingOutcome> PairingApproval::pairingSteps(std::string link, std::string website,
                                                                           AccountBinding binding) {
    std::vector<std::string> known;
    if (host_.savedPairing()) known.push_back(host_.savedPairing()->Endpoint);
    const MacPairingRequest request = MacPairingRequest::parse(link, website, known);
    window_.showPairingWebsite(QString::fromStdString(absoluteText(request.endpoint)));
    const ordered_json codeBody{{"code", request.code}};

    auto infoRequest = postJSON(request.endpoint, "api/device/pair-info", codeBody);
    const ordered_json info = co_await infoRequest;
    const std::optional<std::string> browserKeyText = text(info, "browserKey");
    requireBrowserKey(browserKeyText);
    const std::string& browserKey = *browserKeyText;

    std::exception_ptr refusal;
    try {
        AccountLink::check(binding, member(info, "account"), request.endpoint);
    } catch (const std::exception&) {
        refusal = std::current_exception();
    }
    if (refusal) {
        auto cancel = postIgnoringFailure(request.endpoint, "api/device/pair-cancel", codeBody);
        co_await cancel;
        std::rethrow_exception(refusal);
    }
    if (request.enrollment)
        request.enrollment->verifyBrowser(browserKey, text(info, "requestId").value_or(""), nowMilliseconds());
    const std::optional<std::string> reportedName = text(info, "browserName");
    const std::string browserName = reportedName && !reportedName->empty() ? *reportedName : "New browser";
    window_.showPairingFeedback("Waiting for your approval in the confirmation window.");

    // The road is decided before the question, so that its last sentence is
    // true: an add offered for a saved key that no longer decodes replaces
    // the pairing.
    const std::optional<HostConfiguration> old = host_.savedPairing();
    const ordered_json* addBrowser = member(info, "addBrowser");
    const bool adding = old && addBrowser && addBrowser->is_boolean() && addBrowser->get<bool>() &&
                        old->Endpoint == withoutOuterSlashes(absoluteText(request.endpoint)) && signable(*old);
    const std::optional<std::string> email = text(info, "email");
    std::string informative = browserName + " · fingerprint " + fingerprint(browserKey) +
                              "\n\nOnly approve if this is your own phone, tablet or computer. Approving turns on remote "
                              "access; you can stop it at any time.";
    if (adding) {
        informative += "\nYour other approved devices stay approved.";
    } else if (old) {
        informative += "\nThis replaces your currently approved browser.";
    }
    const Alert question{
        "Allow " + email.value_or("this account") + " to control this Mac?", informative, {"Approve pairing", "Cancel"}};
    if (!host_.confirm(question)) {
        window_.showPairingFeedback("Pairing cancelled. Your previous pairing is unchanged.");
        auto cancel = postIgnoringFailure(request.endpoint, "api/device/pair-cancel", codeBody);
        co_await cancel;
        co_return PairingOutcome{};
    }

    host_.stopAccess();
    window_.showPairingFeedback("Saving approved pairing…");
    PairingOutcome outcome{std::nullopt, session_.lifecycle()};
    // The binding goes to the keychain before the pairing, so that a pairing
    // is never saved without the account restriction it was made under.
    const bool bindingNew = !host_.savedAccount();
    const auto saveBinding = [&] {
        if (bindingNew) AccountStore::save(binding);
    };
    const auto undoBinding = [&] {
        if (bindingNew) (void)AccountStore::remove();
    };
    // The identity is saved with its account binding, or neither stays.
    const auto saveWithBinding = [&](const HostConfiguration& identity) {
        saveBinding();
        try {
            IdentityStore::save(identity);
        } catch (const std::exception&) {
            undoBinding();
            throw;
        }
    };

    requireTimelyAnswer(request.enrollment);

    if (adding) {
        auto added = SignedRequest::post(*old, "/api/device/add-browser", codeBody);
        const ordered_json reply = co_await added;
        if (text(reply, "id") != old->DeviceID || text(reply, "browserKey") != browserKey) {
            throw MacError::message(kPairingChangedText);
        }
        std::optional<HostEnrollmentApproval> approval;
        if (request.enrollment) {
            approval = approveInTime(*request.enrollment, old->signingKey(), old->DeviceID, browserKey);
        }
        std::vector<ApprovedBrowser> extras;
        for (const ApprovedBrowser& browser : old->ExtraBrowsers.value_or(std::vector<ApprovedBrowser>{})) {
            if (browser.Key != browserKey) extras.push_back(browser);
        }
        if (browserKey != old->BrowserKey) extras.push_back({browserKey, browserName, number(reply, "pairedAt"), approval});
        HostConfiguration updated = *old;
        updated.ExtraBrowsers = extras.empty() ? std::nullopt : std::optional(extras);
        saveWithBinding(updated);
        host_.adoptPairing(updated, bindingNew ? std::optional(binding) : std::nullopt);
        window_.clearSetupLink();
        host_.refreshWindow();
        auto confirming = confirmPaired(window_, updated, {{"browserKey", browserKey}}, approval, browserName);
        co_await confirming;
        window_.showStatus(QString::fromStdString("Approved " + browserName + ". Access is off."));
        outcome.savedDeviceID = updated.DeviceID;
        co_return outcome;
    }

    const platform::P256SigningKey key = CompactRepresentableKey::generate();
    const std::string publicKey = platform::Base64::encodeURL(key.publicKey().x963Representation());
    const ordered_json registration{{"code", request.code},
                                    {"publicKey", publicKey},
                                    {"name", computerName()},
                                    {"link", AccountLink::registration(binding, request.code, publicKey)}};
    auto registering = postJSON(request.endpoint, "api/device/register", registration);
    const ordered_json reply = co_await registering;
    const std::optional<std::string> deviceID = text(reply, "id");
    if (!deviceID || text(reply, "browserKey") != browserKey) throw MacError::message(kPairingChangedText);
    std::optional<HostEnrollmentApproval> approval;
    if (request.enrollment) approval = approveInTime(*request.enrollment, key, *deviceID, browserKey);
    HostConfiguration made;
    made.EnrollmentApproval = approval;
    made.Endpoint = withoutOuterSlashes(absoluteText(request.endpoint));
    made.DeviceID = *deviceID;
    made.PrivateKey = platform::Base64::encodeURL(key.rawRepresentation());
    made.BrowserKey = browserKey;
    made.BrowserName = browserName;
    made.OwnerEmail = email;
    made.PairedAt = number(reply, "pairedAt");

    std::exception_ptr unsaved;
    try {
        saveWithBinding(made);
    } catch (const std::exception&) {
        unsaved = std::current_exception();
    }
    if (unsaved) {
        auto failed = SignedRequest::notify(made, "/api/device/pair-failed");
        co_await failed;
        std::rethrow_exception(unsaved);
    }
    host_.adoptPairing(made, bindingNew ? std::optional(binding) : std::nullopt);
    window_.showWebsite(QString::fromStdString(made.Endpoint));
    window_.clearSetupLink();
    host_.reportForNewPairing();
    host_.refreshWindow();
    if (old) ShellTask::start([forgotten = *old] { return SignedRequest::notify(forgotten, "/api/device/forget"); });
    auto confirming = confirmPaired(window_, made, ordered_json::object(), approval, browserName);
    co_await confirming;
    window_.showStatus(QString::fromStdString("Paired with " + browserName + ". Access is off."));
    outcome.savedDeviceID = made.DeviceID;
    co_return outcome;
}

void PairingApproval::finishPairing(const PairingOutcome& outcome) {
    running_ = false;
    lastApproved_ = outcome.savedDeviceID.has_value();
    if (outcome.savedDeviceID && host_.savedPairing() && host_.savedPairing()->DeviceID == *outcome.savedDeviceID &&
        session_.lifecycle() == outcome.lifecycle) {
        host_.startAccess();
    }
    host_.refreshWindow();
}

}  // namespace vantoro::shell
