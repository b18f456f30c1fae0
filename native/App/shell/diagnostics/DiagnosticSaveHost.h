#pragma once

#include <cstdint>

#include "native/App/shell/window/OwnerWindow.h"

namespace vantoro::shell {

// What the save of the local capture diagnostics asks of the application:
// the session it checks against and the window its panel belongs to.
// Main thread only.
class DiagnosticSaveHost : public virtual OwnerWindow {
public:
    virtual ~DiagnosticSaveHost() = default;

    // Access is on and a browser is connected.
    virtual bool sessionConnected() const = 0;
    // The session's operation counter: a save chosen across a change of it is void.
    virtual int64_t currentOperation() const = 0;
};

}  // namespace vantoro::shell
