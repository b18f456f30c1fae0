#pragma once

#include <optional>
#include <string>

#include "native/App/diagnostics/ConnectionPhaseDiagnosticGate.h"
#include "native/App/shell/base/AppFacts.h"

namespace vantoro::shell {

// What the remote diagnostic delivery asks of the application: the pairing
// its reports belong to and the session's side of its phase reports, none of
// which it owns. Main thread only.
class RemoteDiagnosticsHost : public virtual AppFacts {
public:
    virtual ~RemoteDiagnosticsHost() = default;

    // The session's side of a phase report's input: every field but the
    // switch's revision, with `reporting` true only while no pairing request
    // and no quit runs.
    virtual ConnectionPhaseDiagnosticGate::Input connectionPhase() const = 0;
};

}  // namespace vantoro::shell
