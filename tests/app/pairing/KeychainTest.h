#pragma once

#include "native/App/pairing/AccountStore.h"
#include "native/App/pairing/IdentityStore.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// Deletes the application's two keychain items.
inline void removeApplicationItems() {
    IdentityStore::remove();
    platform::Keychain::remove(AccountStore::item);
}

// A test that uses the keychain: this process's private keyring, with the
// application's two items removed before and after.
class KeychainTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        keyring_ = &KeyringSession::shared();
        removeApplicationItems();
    }

    void TearDown() override {
        removeApplicationItems();
        VantoroTest::TearDown();
    }

    KeyringSession& keyring() { return *keyring_; }

private:
    KeyringSession* keyring_ = nullptr;
};

}  // namespace vantoro::testing
