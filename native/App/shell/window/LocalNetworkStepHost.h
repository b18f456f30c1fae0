#pragma once

#include "native/App/shell/window/OwnerWindow.h"

namespace vantoro::shell {

// What the Local Network step asks of the application: the window its
// explanation is a sheet of, and a refresh when the probe's answer changes.
// Main thread only.
class LocalNetworkStepHost : public virtual OwnerWindow {
public:
    virtual ~LocalNetworkStepHost() = default;

    // Another sheet is attached to the main window.
    virtual bool sheetAttached() const = 0;
};

}  // namespace vantoro::shell
