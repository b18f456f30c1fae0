#include "native/App/input/ChromiumAccessibility.h"

#include <unistd.h>

#include <QThreadPool>

#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "platform/types/AXError.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/Workspace.h"

namespace vantoro::input {
namespace {

namespace AX = platform::Accessibility;

constexpr double kRefusalPause = 5;
constexpr double kEnableTimeout = 1.0;
constexpr double kRestoreTimeout = 0.1;

platform::AXUIElement applicationElement(int32_t pid, double timeout) {
    platform::AXUIElement element = AX::createApplication(pid);
    AX::setMessagingTimeout(element, timeout);
    return element;
}

bool alreadyOn(const platform::AXUIElement& app, const std::string& attribute) {
    const auto answer = AX::copyAttributeValue(app, attribute);
    const auto* value = std::get_if<bool>(&answer.value);
    return answer.status == platform::AXError::success && value && *value;
}

}  // namespace

ChromiumAccessibility::ChromiumAccessibility() = default;

ChromiumAccessibility& ChromiumAccessibility::shared() {
    static ChromiumAccessibility instance;
    return instance;
}

void ChromiumAccessibility::enable(int32_t pid) {
    std::lock_guard guard(lock_);
    const double now = platform::Clock::current().uptimeSeconds();
    if (skips(pid, now)) return;
    const platform::AXUIElement app = applicationElement(pid, kEnableTimeout);
    if (alreadyOn(app, attribute_)) {
        report(pid, platform::AXError::success, 1);
        return;
    }
    const int32_t primary = AX::setAttributeValue(app, attribute_, true);
    if (primary == platform::AXError::success) enabled_.insert(pid);
    const int32_t fallbackStatus = primary == platform::AXError::attributeUnsupported ? fallback(pid, now) : 0;
    report(pid, primary, fallbackStatus);
}

bool ChromiumAccessibility::skips(int32_t pid, double now) const {
    if (pid <= 0 || pid == getpid() || enabled_.count(pid) || enhanced_.count(pid)) return true;
    const auto refused = refused_.find(pid);
    if (now - (refused == refused_.end() ? -kRefusalPause : refused->second) < kRefusalPause) return true;
    return !AX::isProcessTrusted();
}

int32_t ChromiumAccessibility::fallback(int32_t pid, double now) {
    if (NativeCapCutCanvasPlan::isCompatibilityApp(pid)) return 0;
    const int32_t status = AX::setAttributeValue(applicationElement(pid, kEnableTimeout), fallbackAttribute_, true);
    if (status != platform::AXError::success) {
        refused_[pid] = now;
        return status;
    }
    enhanced_.insert(pid);
    refused_.erase(pid);
    return 0;
}

void ChromiumAccessibility::report(int32_t pid, int32_t primary, int32_t fallback) const {
    if (result_) result_(pid, primary, fallback);
}

void ChromiumAccessibility::enableInBackground(int32_t pid) {
    QThreadPool::globalInstance()->start([this, pid] { enable(pid); });
}

void ChromiumAccessibility::enableFrontmost() {
    const auto front = platform::FrontmostApplication::current();
    if (front && front->pid) enableInBackground(*front->pid);
}

void ChromiumAccessibility::restore() {
    std::lock_guard guard(lock_);
    if (!platform::Workspace::isVoiceOverEnabled() && AX::isProcessTrusted()) {
        for (const int32_t pid : enabled_) AX::setAttributeValue(applicationElement(pid, kRestoreTimeout), attribute_, false);
        for (const int32_t pid : enhanced_) {
            AX::setAttributeValue(applicationElement(pid, kRestoreTimeout), fallbackAttribute_, false);
        }
    }
    enabled_.clear();
    enhanced_.clear();
    refused_.clear();
}

void ChromiumAccessibility::setResultHandler(std::function<void(int32_t, int32_t, int32_t)> handler) {
    std::lock_guard guard(lock_);
    result_ = std::move(handler);
}

std::set<int32_t> ChromiumAccessibility::enabledProcesses() const {
    std::lock_guard guard(lock_);
    return enabled_;
}

std::set<int32_t> ChromiumAccessibility::enhancedProcesses() const {
    std::lock_guard guard(lock_);
    return enhanced_;
}

}  // namespace vantoro::input
