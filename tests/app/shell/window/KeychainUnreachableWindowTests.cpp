// The window when no Secret Service answers. Runs on a private bus of its
// own, so it must not share its process with the keyring tests.

#include <gtest/gtest.h>

#include "tests/app/shell/MainWindowTest.h"
#include "tests/support/SecretServiceDouble.h"

namespace vantoro::testing {
namespace {

class KeychainUnreachableWindowTest : public MainWindowTest {
protected:
    // The double instead of the private keyring: it must be the first user of the session bus.
    void SetUp() override {
        SecretServiceDouble::forProcess();
        VantoroTest::SetUp();
    }
};

TEST_F(KeychainUnreachableWindowTest, ANeverPairedMacSaysTheKeychainCannotBeReached) {
    expectUnreadablePairingShown("Keychain unavailable",
                                 "Vantoro cannot reach the keychain (the desktop's Secret Service) that keeps its pairing. "
                                 "Start the keyring; Vantoro checks again every 5 seconds.");
}

}  // namespace
}  // namespace vantoro::testing
