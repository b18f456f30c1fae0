#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vantoro::input {

// Switches the accessibility of Chromium and Electron apps on for a session,
// so editable-focus queries reach their fields: "AXManualAccessibility" on the
// app's application element, or "AXEnhancedUserInterface" for an app that
// does not support the first; remembers which apps it changed and sets them
// back at the session's end. Every record is guarded by one lock.
class ChromiumAccessibility {
public:
    ChromiumAccessibility();

    // The one instance the application shares.
    static ChromiumAccessibility& shared();

    // Switches `pid` on unless it is this process, already switched, refused
    // its fallback less than 5 seconds ago, or this process is not trusted.
    void enable(int32_t pid);
    // enable() on a background thread.
    void enableInBackground(int32_t pid);
    // enableInBackground() for the frontmost app, when there is one.
    void enableFrontmost();
    // Sets back every attribute this instance set (unless VoiceOver is on or
    // trust is gone) and forgets every record.
    void restore();

    // Told the outcome of each attempt: pid, primary status, fallback status
    // (Accessibility error codes; 0 is success). Called with the lock held.
    void setResultHandler(std::function<void(int32_t pid, int32_t primary, int32_t fallback)> handler);

    // Read-outs of the records.
    std::set<int32_t> enabledProcesses() const;
    std::set<int32_t> enhancedProcesses() const;

private:
    bool skips(int32_t pid, double now) const;
    int32_t fallback(int32_t pid, double now);
    void report(int32_t pid, int32_t primary, int32_t fallback) const;

    mutable std::mutex lock_;
    std::set<int32_t> enabled_;
    const std::string attribute_ = "AXManualAccessibility";
    const std::string fallbackAttribute_ = "AXEnhancedUserInterface";
    std::set<int32_t> enhanced_;
    std::map<int32_t, double> refused_;
    std::function<void(int32_t, int32_t, int32_t)> result_;
};

}  // namespace vantoro::input
