#pragma once

#include <memory>

#include "native/App/pairing/HostConfiguration.h"
#include "native/App/pairing/IdentityStore.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/app/shell/PairedMac.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/KeyringSession.h"

namespace vantoro::testing {

// The Mac the delegate tests of real access launch on: paired with the
// website double with access off (PairedMac.h), in a keyring of its own and
// with no pairing left by another case, and with the helper double as the
// main bundle's helper, so the delegate's listener starts it. On the system
// clock: the website takes real time.
class PairedHelperDoubleTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        KeyringSession::shared();
        IdentityStore::remove();
        helper_ = std::make_unique<HelperDouble>(home() / "bundle" / "Vantoro.app", "0.1.119");
        setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());
        pairing_ = pairMacWithAccessOff(simulatedMac(), site());
    }

    // After the fixture's own delegate is gone.
    void TearDown() override {
        IdentityStore::remove();
        WebsiteTest::TearDown();
    }

    std::unique_ptr<HelperDouble> helper_;
    // The pairing the Mac saved.
    HostConfiguration pairing_;
};

}  // namespace vantoro::testing
