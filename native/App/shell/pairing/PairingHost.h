#pragma once

#include <cstdint>
#include <optional>

#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/shell/base/AppFacts.h"
#include "native/App/shell/window/OwnerWindow.h"

namespace vantoro::shell {

// What the pairing and connect flows ask of the application: the saved
// pairing and account binding they replace, the access they stop and start
// again, and whether the connect card is still wanted. Main thread only.
class PairingHost : public virtual AppFacts, public virtual OwnerWindow {
public:
    virtual ~PairingHost() = default;

    // The saved account binding; none on an unpaired Mac.
    virtual const std::optional<AccountBinding>& savedAccount() const = 0;
    // A pairing was saved to the keychain, with the account binding it was
    // made under when that is new; the application takes both.
    virtual void adoptPairing(const HostConfiguration& pairing, const std::optional<AccountBinding>& newAccount) = 0;
    // A new device's pairing was saved: the diagnostics belong to it from now on.
    virtual void reportForNewPairing() = 0;
    // Quitting has begun: no pairing or connect flow starts or goes on.
    virtual bool quitting() const = 0;
    // Both permissions are on, the Mac is unpaired (and the owner did not put
    // the pairing off) or pairs a further device, and its saved pairing is readable.
    virtual bool connectWanted() = 0;
    // A phone connected: the pairing of a further device is done.
    virtual void endPairNewMode() = 0;
    // Access goes off before a pairing is saved, and comes on after it.
    virtual void stopAccess() = 0;
    virtual void startAccess() = 0;
    virtual void showWindow() = 0;
};

}  // namespace vantoro::shell
