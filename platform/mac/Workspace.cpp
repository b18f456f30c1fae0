#include "platform/mac/Workspace.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "platform/machine/SimError.h"
#include "platform/sim/MissionControlTree.h"
#include "platform/sim/SettingsPane.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::Workspace {
namespace {

// The system's "application not found" and generic open failure codes.
constexpr int64_t kApplicationNotFound = -10814;
constexpr int64_t kOpenFailed = -10810;
constexpr std::string_view kSettingsScheme = "x-apple.systempreferences:";

}  // namespace

QCoro::Task<void> openApplication(std::string path, OpenConfiguration configuration) {
    (void)configuration;  // Nothing here brings an app to the front.
    const auto call = sim::SimulatedOperation::call("workspaceOpenApplication");
    if (!call) throw WorkspaceError(kOpenFailed, "The application could not be opened.");
    if (sim::SimulatedOperation::failed(*call)) {
        throw WorkspaceError(sim::SimulatedOperation::errorCode(*call, static_cast<int32_t>(kOpenFailed)),
                             "The application \"" + path + "\" could not be opened.");
    }
    if (sim::SimulatedOperation::returned(*call)) co_return;
    if (path != sim::MissionControlTree::kApplicationPath) {
        throw WorkspaceError(kApplicationNotFound, "No application was found at \"" + path + "\".");
    }
    try {
        sim::SimulatedMac::open().transact([](sim::SimState& state) { sim::MissionControlTree::open(state); });
    } catch (const sim::SimError& error) {
        throw WorkspaceError(kOpenFailed, error.what());
    }
    co_return;
}

bool applicationExists(const std::string& path) { return path == sim::MissionControlTree::kApplicationPath; }

bool openURL(const std::string& address) {
    const auto call = sim::SimulatedOperation::call("workspaceOpenURL");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) return value->is_boolean() && value->get<bool>();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    if (address.starts_with(kSettingsScheme)) {
        const auto list = sim::SettingsPane::listFor(address);
        if (list) sim::SettingsPane::open(*list);
        return list.has_value();
    }
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

bool isVoiceOverEnabled() {
    const auto call = sim::SimulatedOperation::call("voiceOverEnabled");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    return call->state->voiceOver;
}

}  // namespace vantoro::platform::Workspace
