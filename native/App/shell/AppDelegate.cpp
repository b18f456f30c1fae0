#include "native/App/shell/AppDelegate.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include "native/App/access/GeneralPasteboard.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/shell/CaptureNativeDesktops.h"
#include "native/App/shell/SessionCaptureStandIn.h"

namespace vantoro::shell {
namespace {

std::unique_ptr<QLabel> label(const char* text, bool wraps) {
    auto made = std::make_unique<QLabel>(QString::fromUtf8(text));
    made->setWordWrap(wraps);
    return made;
}

bool sameIgnoringCase(const std::string& first, const std::string& second) {
    return QString::fromStdString(first).compare(QString::fromStdString(second), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The fields in the order the delegate's construction builds them; nothing
// is shown, observed or started here.
AppDelegate::AppDelegate(SharedApplication& application, ShellServices services)
    : application_(application),
      services_(std::move(services)),
      heading_(label("Access off", false)),
      status_(label("Approve a device on this Mac to enable remote access.", true)),
      paired_(label("0 approved browsers", true)),
      pairFeedback_(label("Copy the setup link on your phone, then paste it here. Your current approval is kept until "
                          "you approve the new device.",
                          true)),
      endpoint_(std::make_unique<QLineEdit>(websiteAddress)),
      updateStatus_(label("Checking for verified updates…", true)),
      menuStatus_(std::make_unique<QAction>("Access off")),
      menuAccess_(std::make_unique<QAction>("Start remote access")),
      clipboard_(GeneralPasteboard::shared()) {
    if (!services_.sessionCapture) services_.sessionCapture = std::make_shared<SessionCaptureStandIn>();
    if (!services_.nativeDesktops) {
        services_.nativeDesktops = std::make_shared<CaptureNativeDesktops>(std::make_shared<CaptureController>());
    }
    controls_.pairingWebsite->setText(websiteAddress);
    connect(menuAccess_.get(), &QAction::triggered, this, [this] { accessSwitch().toggleAccess(); });
}

AccessSwitch& AppDelegate::accessSwitch() { return services_.access ? *services_.access : *this; }

AppDelegate::~AppDelegate() { endRepeatingTasks(); }

void AppDelegate::endRepeatingTasks() {
    std::vector<platform::MainTask*> running;
    for (auto* task : {&identityRetry_, &permissionTimer_, &recoveryTask_}) {
        if (*task) running.push_back(&**task);
    }
    for (auto* task : running) task->cancel();
    for (int turn = 0; turn < 1000; ++turn) {
        if (std::all_of(running.begin(), running.end(), [](auto* task) { return task->isFinished(); })) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void AppDelegate::setStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

bool AppDelegate::accountMismatch() const {
    if (!state_.account || !state_.config || !state_.config->OwnerEmail || state_.config->OwnerEmail->empty()) return false;
    return !sameIgnoringCase(state_.account->Email, *state_.config->OwnerEmail);
}

void AppDelegate::updateMetadata(const nlohmann::ordered_json& host) {
    if (!state_.config || !host.is_object()) return;
    HostConfiguration updated = *state_.config;
    if (const auto name = host.find("browserName"); name != host.end() && name->is_string()) {
        updated.BrowserName = name->get<std::string>();
    }
    if (const auto email = host.find("ownerEmail"); email != host.end() && email->is_string()) {
        updated.OwnerEmail = email->get<std::string>();
    }
    if (const auto at = host.find("pairedAt"); at != host.end() && at->is_number()) updated.PairedAt = at->get<double>();
    if (updated == *state_.config) return;
    state_.config = updated;
    try {
        IdentityStore::save(updated);
    } catch (const std::exception&) {
        status_->setText(metadataUnsavedText);
    }
    refreshUI();
}

}  // namespace vantoro::shell
