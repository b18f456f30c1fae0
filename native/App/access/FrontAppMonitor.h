#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/mac/MachineNoticeObserver.h"

namespace vantoro {

// Knows whether the frontmost application is a web browser, and says so
// when that changes. Main thread only.
class FrontAppMonitor {
public:
    // Reads the frontmost application now.
    FrontAppMonitor();

    // One of the browsers the viewer treats as such; the match is exact.
    static bool isBrowser(const std::optional<std::string>& bundleIdentifier);

    bool browser() const { return browser_; }
    std::function<void(bool browser)> onChange;
    // Called for every activation, whatever the app, with the app the
    // workspace named (nothing when it named none).
    std::function<void(const std::optional<platform::FrontmostApplication>& app)> onActivation;

    // Installs the observer once.
    void start();

private:
    bool browser_ = false;
    std::unique_ptr<platform::MachineNoticeObserver> observer_;
};

}  // namespace vantoro
