#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/App/shell/ApprovedRow.h"

namespace vantoro::shell {

// What the window's heading, pairing line and approved rows show, read from
// the delegate's state once per refresh, so the window draws without
// reaching back into the state it does not own.
struct MainWindowState {
    // The saved pairing's lines; none when there is no pairing.
    struct Pairing {
        std::string endpoint;
        std::optional<std::string> ownerEmail;
    };

    bool accessOn = false;
    std::string phase;
    // Both screen recording and control are allowed.
    bool permitted = false;
    bool keychainUnreachable = false;
    bool identityUnreadable = false;
    bool pairNewMode = false;
    bool accountMismatch = false;
    std::optional<Pairing> pairing;
    std::vector<ApprovedRow> approvedRows;
};

}  // namespace vantoro::shell
