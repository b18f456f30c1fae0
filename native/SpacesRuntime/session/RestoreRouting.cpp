#include "native/SpacesRuntime/session/RestoreRouting.h"

namespace vantoro {

RestoreRouting::RestoreRouting(bool reviewed, BeforeEffect beforeEffect, TerminalObservation terminalObservation)
    : reviewed_(reviewed), beforeEffect_(std::move(beforeEffect)), terminalObservation_(std::move(terminalObservation)) {}

RestoreRouting RestoreRouting::direct(BeforeEffect beforeEffect) { return RestoreRouting(false, std::move(beforeEffect), {}); }

RestoreRouting RestoreRouting::reviewed(BeforeEffect beforeEffect, TerminalObservation terminalObservation) {
    return RestoreRouting(true, std::move(beforeEffect), std::move(terminalObservation));
}

}  // namespace vantoro
