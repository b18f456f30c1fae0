#include "native/App/access/FrontAppMonitor.h"

#include <set>

namespace vantoro {

FrontAppMonitor::FrontAppMonitor() {
    const auto front = platform::FrontmostApplication::current();
    browser_ = front && isBrowser(front->bundleIdentifier);
}

bool FrontAppMonitor::isBrowser(const std::optional<std::string>& bundleIdentifier) {
    static const std::set<std::string> browsers{"com.apple.Safari",
                                                "com.apple.SafariTechnologyPreview",
                                                "com.google.Chrome",
                                                "com.google.Chrome.beta",
                                                "com.google.Chrome.dev",
                                                "com.google.Chrome.canary",
                                                "com.brave.Browser",
                                                "com.brave.Browser.beta",
                                                "com.brave.Browser.nightly",
                                                "org.mozilla.firefox",
                                                "org.mozilla.firefoxdeveloperedition",
                                                "org.mozilla.nightly"};
    return bundleIdentifier && browsers.contains(*bundleIdentifier);
}

void FrontAppMonitor::start() {
    if (observer_) return;
    observer_ = std::make_unique<platform::MachineNoticeObserver>(
        [this](platform::MachineNotice notice, const std::optional<platform::FrontmostApplication>& app) {
            if (notice != platform::MachineNotice::didActivateApplication) return;
            if (onActivation) onActivation(app);
            const bool browser = app && isBrowser(app->bundleIdentifier);
            if (browser == browser_) return;
            browser_ = browser;
            if (onChange) onChange(browser);
        });
}

}  // namespace vantoro
