#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/App/shell/window/ApprovedRow.h"

namespace vantoro::shell {

// What the window draws, read from the delegate's state, so the window draws
// without reaching back into state it does not own. Each part is read when
// the refresh reaches it; the steps' part is read before the host's own steps
// run among its drawing, and none of those steps changes what it holds.
struct MainWindowState {
    // The native desktop and diagnostic save buttons, drawn before the setup policy runs.
    struct Tools {
        bool arrangingDesktops = false;
        // Access is off, no pairing, update or quit runs: desktops may be created.
        bool desktopCreationAllowed = false;
        bool diagnosticSaveAvailable = false;
    };

    // The saved pairing's lines.
    struct Pairing {
        std::string endpoint;
        std::optional<std::string> ownerEmail;
    };

    // The setup steps' cards, lines and buttons.
    struct Steps {
        bool screen = false;
        bool control = false;
        // This run asked the system for screen recording.
        bool screenRequested = false;
        bool signedIn = false;
        bool connectWanted = false;
        // The cards shown once setup is done.
        bool later = false;
        bool pairNewMode = false;
        bool localNetworkRefused = false;
        // Permissions are allowed and a device is paired: the Local Network step may show.
        bool setupDone = false;
        bool pairingRunning = false;
    };

    // The account lines under the pairing line, once setup is done.
    struct Account {
        std::string email;
        // The approved browser's e-mail when it differs from the account's.
        std::optional<std::string> mismatchedOwnerEmail;
    };

    bool screen = false;
    bool control = false;
    bool accessOn = false;
    std::string phase;
    bool keychainUnreachable = false;
    bool identityUnreadable = false;
    bool pairNewMode = false;
    bool accountMismatch = false;
    bool pairingRunning = false;
    bool updateInstalling = false;
    bool updateRequired = false;
    // A held cleanup or the idle-sleep hold that an earlier Stop left behind.
    bool stopLeftBehind = false;
    // None when there is no pairing.
    std::optional<Pairing> pairing;
    std::vector<ApprovedRow> approvedRows;
};

}  // namespace vantoro::shell
