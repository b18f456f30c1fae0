#pragma once

#include <gtest/gtest.h>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/repair/InstallIdentity.h"
#include "platform/files/UserDefaults.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/app/pairing/WebsitePairing.h"

namespace vantoro::testing {

// The Mac the delegate tests launch on: screen recording and accessibility
// allowed, paired with the website double and saved, and the owner's last
// choice Stop, so the launch leaves access off. Vantoro has run on it
// before, so its install marker is stored and no launch is a new
// installation (which the setup policy would offer to pair a further
// device). The pairing it saved.
inline HostConfiguration pairMacWithAccessOff(const sim::SimulatedMac& mac, WebsiteDouble& site) {
    mac.transact([](sim::SimState& state) {
        state.permissions.screenRecording = true;
        state.permissions.accessibility = true;
    });
    HostConfiguration pairing = pairWithWebsite(site);
    IdentityStore::save(pairing);
    auto defaults = platform::UserDefaults::standard();
    EXPECT_TRUE(AccessIntentPreference::set(false, pairing, defaults)) << "the owner's Stop could not be stored";
    defaults.setString(InstallIdentity::markerKey, "installed earlier");
    return pairing;
}

}  // namespace vantoro::testing
