#pragma once

class QWidget;

namespace vantoro::shell {

// What the Local Network step asks of the application: the window its
// explanation is a sheet of, and a refresh when the probe's answer changes.
// Main thread only.
class LocalNetworkStepHost {
public:
    virtual ~LocalNetworkStepHost() = default;

    // The main window; none before it is built.
    virtual QWidget* sheetParent() const = 0;
    // Another sheet is attached to the main window.
    virtual bool sheetAttached() const = 0;
    virtual void refreshWindow() = 0;
};

}  // namespace vantoro::shell
