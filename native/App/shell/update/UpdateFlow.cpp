// Update checks, their texts and prompts, and the install of a verified update.

#include "native/App/shell/update/UpdateFlow.h"

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include "native/App/pairing/BuiltInWebsite.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/repair/BoundedMacDownload.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/repair/UpdateArchive.h"
#include "native/App/repair/UpdateDownload.h"
#include "native/App/repair/UpdateHelper.h"
#include "native/App/repair/UpdateInstallPlan.h"
#include "native/App/repair/UpdateStaging.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/shell/update/UpdateFlowHost.h"
#include "native/App/shell/window/BrowserOpener.h"
#include "native/App/shell/window/UpdateView.h"
#include "native/App/transport/Transport.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/InstallLocation.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/SerialQueue.h"
#include "platform/tasks/SerialQueueCall.h"
#include "platform/types/ExceptionDescription.h"

namespace vantoro::shell {
namespace {

constexpr const char* kNotInApplicationsText = "Install Vantoro in Applications before updating.";

// Uptime of the last check started by activation; the process's distant past at first.
double lastActivationUpdateCheck = -std::numeric_limits<double>::infinity();

std::string describeUpdateFailure(const std::exception_ptr& failure) {
    return platform::exceptionDescription(failure, "An unknown error occurred.");
}

// The archive fell short or its hash differed: the website may have moved on to another release since.
bool bytesDiffered(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const MacError& error) {
        return error.text().find("Update bytes differ") != std::string::npos;
    } catch (...) {
        return false;
    }
}

// The bundle path with "." and ".." resolved and no trailing separator, as written (links are not followed).
std::filesystem::path standardised(const std::filesystem::path& path) {
    std::filesystem::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

double nowSeconds() { return static_cast<double>(platform::Clock::current().wallMilliseconds()) / 1000.0; }

}  // namespace

UpdateFlow::UpdateFlow(UpdateFlowHost& host, SessionLifecycle& session, UpdateView& view, BrowserOpener& browser)
    : host_(host), session_(session), view_(view), browser_(browser) {}

void UpdateFlow::startChecks(ShellServices::UpdateChecks checks) {
    if (checks != ShellServices::UpdateChecks::scheduled) return;
    startCheck();
    checkTimer_ =
        platform::MainTask::start([self = QPointer<UpdateFlow>(this)](platform::CancellationToken token) -> QCoro::Task<void> {
            for (;;) {
                co_await platform::Clock::current().pause(updateCheckInterval, token);
                if (!self) co_return;
                self->startCheck();
            }
        });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) applicationDidBecomeActive();
        });
    }
}

void UpdateFlow::startCheck() {
    platform::MainTask::start([self = QPointer<UpdateFlow>(this)](platform::CancellationToken) -> QCoro::Task<void> {
        if (!self) co_return;
        auto check = self->refresh(false);
        co_await check;
    });
}

void UpdateFlow::applicationDidBecomeActive() {
    const double now = platform::Clock::current().uptimeSeconds();
    if (now - lastActivationUpdateCheck <= activationCheckSpacing) return;
    lastActivationUpdateCheck = now;
    startCheck();
}

void UpdateFlow::checkForUpdates() {
    task_ = platform::MainTask::start([self = QPointer<UpdateFlow>(this)](platform::CancellationToken) -> QCoro::Task<void> {
        if (!self) co_return;
        auto check = self->refresh(true);
        co_await check;
    });
}

// One install at a time: a second press, or one while an install from the
// check's prompt runs, would download again and could start a second
// installer, and the first to fail would clear the other's install state.
void UpdateFlow::updateNow() {
    if (installing_ || updatingNow_) return;
    updatingNow_ = true;
    task_ = platform::MainTask::start([self = QPointer<UpdateFlow>(this)](platform::CancellationToken) -> QCoro::Task<void> {
        if (!self) co_return;
        auto flow = self->runUpdateNow();
        std::exception_ptr failure;
        try {
            co_await flow;
        } catch (...) {
            failure = std::current_exception();
        }
        if (self) self->updatingNow_ = false;
        if (failure) std::rethrow_exception(failure);
    });
}

bool UpdateFlow::required() const { return policy_ && policy_->requiresUpdate(host_.runningVersion()); }

bool UpdateFlow::offersNewerRelease() const { return policy_ && policy_->offersNewerThan(host_.runningVersion()); }

QCoro::Task<void> UpdateFlow::refresh(bool userInitiated) {
    if (checking_ || installing_) co_return;
    checking_ = true;
    const QPointer<UpdateFlow> alive(this);
    std::optional<QUrl> website;
    std::optional<MacUpdatePolicy> policy;
    std::exception_ptr failure;
    try {
        const auto& pairing = host_.savedPairing();
        website = endpointURL(pairing ? pairing->Endpoint : host_.typedWebsite());
        auto fetching = MacUpdatePolicy::fetch(*website);
        policy = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure) {
        view_.showUpdateLine(updateCheckFailedPrefix + describeUpdateFailure(failure));
        checking_ = false;
        co_return;
    }
    applyPolicy(*policy);
    // An "Update now" pressed during the fetch may be installing already: a
    // prompt would offer a second download and installer beside it.
    if (userInitiated && !installing_ && policy->offersNewerThan(host_.runningVersion())) {
        auto prompt = promptForUpdate(*website, *policy);
        co_await prompt;
        if (!alive) co_return;
    }
    checking_ = false;
}

QCoro::Task<void> UpdateFlow::promptForUpdate(QUrl website, MacUpdatePolicy policy) {
    const bool mustUpdate = required();
    const Alert alert{mustUpdate ? "Update Vantoro to continue" : "A new Vantoro is ready",
                      "Version " + *policy.latestVersion +
                          " is available. Updating stops the current connection and restarts Vantoro with access off. "
                          "Your pairing and permissions are kept." +
                          (mustUpdate ? " Remote control stays off until this required update is installed."
                                      : " Choose Later to continue with your current version. You will be reminded next "
                                        "time Vantoro opens."),
                      {"Update and restart", "Later"}};
    if (!host_.confirm(alert)) co_return;
    // While the alert was open "Update now" may have begun its own install.
    if (installing_) co_return;
    const auto& pairing = host_.savedPairing();
    if (!pairing) {
        openDownloadPage(website);
        co_return;
    }
    const QPointer<UpdateFlow> alive(this);
    auto attempt = attemptInstall(*pairing, std::move(policy));
    const std::exception_ptr failure = (co_await attempt).failure;
    if (alive && failure) {
        view_.showUpdateLine(updateCheckFailedPrefix + describeUpdateFailure(failure));
    }
}

void UpdateFlow::openDownloadPage(const QUrl& website) { browser_.open(websiteRequestURL(website, "download")); }

void UpdateFlow::applyPolicy(const MacUpdatePolicy& policy) {
    policy_ = policy;
    if (required() && host_.accessOn()) session_.failSession(SessionFailure::updateRequired());
    std::string status;
    if (!policy.available) {
        status = "No verified update is available yet.";
    } else if (!offersNewerRelease()) {
        status = "Vantoro is up to date.";
    } else {
        status = (required() ? "Update required · " : "Update available · ") + *policy.latestVersion + ". Your pairing is kept.";
    }
    view_.showUpdateLine(status);
    showOffer();
    host_.refreshWindow();
}

void UpdateFlow::showOffer() {
    UpdateView::Offer offer{.newerRelease = offersNewerRelease()};
    if (policy_ && policy_->latestVersion) {
        offer.bannerText = (required() ? "Update required to connect: " : "Vantoro ") + *policy_->latestVersion +
                           " is ready (you have " + host_.runningVersion() +
                           "). Updating takes about a minute; your pairing and permissions are kept.";
    }
    view_.showUpdateOffer(offer);
}

QCoro::Task<void> UpdateFlow::runUpdateNow() {
    const QPointer<UpdateFlow> alive(this);
    if (!offersNewerRelease()) {
        auto check = refresh(true);
        co_await check;
        co_return;
    }
    if (!host_.savedPairing()) {
        try {
            openDownloadPage(endpointURL(host_.typedWebsite()));
        } catch (const MacError&) {
            // An address that is no website address opens nothing.
        }
        co_return;
    }
    if (!session_.activeSession().empty()) {
        const Alert alert{"Update now?",
                          host_.browserLabel() +
                              " is connected. Updating ends that connection and restarts Vantoro. You can also update "
                              "later; Vantoro keeps working until then.",
                          {"Update now", "Later"}};
        if (!host_.confirm(alert)) co_return;
        // While the alert was open a check may have stored another policy, or
        // an install begun: the stored policy is the one to install, and only
        // while it still offers a newer release to a paired Mac.
        if (!alive || installing_ || !host_.savedPairing() || !offersNewerRelease()) co_return;
    }
    view_.showUpdateProgress("Updating… Vantoro restarts by itself.");
    const HostConfiguration pairing = *host_.savedPairing();
    MacUpdatePolicy tried = *policy_;
    auto first = attemptInstall(pairing, tried);
    std::exception_ptr failure = (co_await first).failure;
    if (!alive) co_return;
    if (failure && bytesDiffered(failure)) {
        auto check = refresh(false);
        co_await check;
        if (!alive) co_return;
        const auto& current = policy_;
        if (offersNewerRelease() && (current->sha256 != tried.sha256 || current->bytes != tried.bytes)) {
            tried = *current;
            auto retry = attemptInstall(pairing, tried);
            failure = (co_await retry).failure;
            if (!alive) co_return;
        }
    }
    if (!failure) co_return;
    view_.showUpdateProgress("Update did not finish: " + describeUpdateFailure(failure) +
                             " Try Update now again, or download Vantoro at " + BuiltInWebsite::address() + "/download.");
    view_.showUpdateLine(updateNotFinishedText);
}

QCoro::Task<UpdateFlow::InstallOutcome> UpdateFlow::attemptInstall(HostConfiguration pairing, MacUpdatePolicy policy) {
    InstallOutcome outcome;
    try {
        auto install = installVerified(std::move(pairing), std::move(policy));
        co_await install;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<void> UpdateFlow::installVerified(HostConfiguration pairing, MacUpdatePolicy policy) {
    // A backstop behind the callers' own checks: a second install beside the
    // first would download again, and the first to end would clear the
    // other's state.
    if (installing_) co_return;
    // The install reads the offered release's version, hash and size; a policy without one is none to install.
    if (!policy.available || !policy.latestVersion || !policy.sha256 || !policy.bytes) {
        throw MacError::message(MacUpdatePolicy::unverifiedText);
    }
    const auto bundle = platform::BundleInfo::mainURL();
    if (!bundle || standardised(*bundle) != standardised(platform::InstallLocation::applicationBundle())) {
        throw MacError::message(kNotInApplicationsText);
    }
    installing_ = true;
    view_.allowUpdateActions(UpdateView::Actions::disabled);
    view_.showUpdateLine("Downloading verified update…");
    view_.showUpdateProgress("Updating (1 of 3): downloading…");
    const QPointer<UpdateFlow> alive(this);
    std::exception_ptr failure;
    try {
        auto steps = installSteps(std::move(pairing), std::move(policy));
        co_await steps;
    } catch (...) {
        failure = std::current_exception();
    }
    // The download's file and session end with its steps; the staging files stay.
    if (alive) {
        installing_ = false;
        view_.allowUpdateActions(UpdateView::Actions::enabled);
        host_.refreshWindow();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> UpdateFlow::installSteps(HostConfiguration pairing, MacUpdatePolicy policy) {
    const QPointer<UpdateFlow> alive(this);
    const std::string latest = *policy.latestVersion;
    const std::string digest = *policy.sha256;
    const int64_t bytes = *policy.bytes;
    const auto attempt = UpdateStaging::createAttempt();
    const QUrl website = endpointURL(pairing.Endpoint);
    BoundedMacDownload bound(bytes, [alive](int percent) {
        if (alive) {
            alive->view_.showUpdateProgress("Updating (1 of 3): downloading… " + std::to_string(percent) + "%");
        }
    });
    auto download = UpdateDownload::fetch(website, pairing, attempt, bound);
    co_await download;
    if (!alive) throw platform::CancellationError();
    UpdateArchive::verify(attempt / UpdateDownload::archiveName, bytes, digest);

    const auto bundle = platform::BundleInfo::mainURL();
    const auto helper = UpdateHelper::stage(*bundle / Transport::helperPath, attempt);
    const auto plan =
        UpdateInstallPlan{static_cast<int32_t>(::getpid()), host_.runningVersion(), latest, digest, bytes}.write(attempt);
    view_.showUpdateLine("Checking Apple signing and notarization…");
    view_.showUpdateProgress("Updating (2 of 3): checking Apple signing…");
    // The helper checks signatures for a while; the window stays responsive meanwhile.
    platform::SerialQueue verification("com.vantoro.update-verification");
    platform::SerialQueueCall<bool> verifying(verification, [helper, plan] { return UpdateHelper::verify(helper, plan); });
    const bool verified = co_await verifying;
    if (!alive) throw platform::CancellationError();
    if (!verified) throw MacError::message(UpdateHelper::notVerifiedText);

    auto defaults = platform::UserDefaults::standard();
    defaults.setDouble(InstallIdentity::handoverKey, nowSeconds());
    defaults.setBool(InstallIdentity::resumeAccessKey, host_.accessOn());
    defaults.synchronize();
    host_.stopAccessForInstall();
    if (const auto capture = session_.captureTask()) co_await capture->finished();
    if (!alive) throw platform::CancellationError();
    if (const auto notice = session_.disabledNotice()) co_await notice->finished();
    if (!alive) throw platform::CancellationError();
    UpdateHelper::startInstaller(helper, plan);
    view_.showUpdateProgress("Updating (3 of 3): installing. Vantoro restarts by itself.");
    host_.quitForInstall();
}

}  // namespace vantoro::shell
