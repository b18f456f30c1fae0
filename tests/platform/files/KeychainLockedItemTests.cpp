// The keychain's read of an item held only in a locked collection. Runs on a
// private bus of its own, so it must not share its process with the keyring
// tests or another Secret Service double.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/Keychain.h"
#include "tests/support/SecretServiceDouble.h"

using vantoro::platform::Keychain;
using vantoro::testing::SecretServiceDouble;

namespace {

// Unlocking the item would show the desktop's unlock prompt; a read that
// must not prompt stops at the search that found it locked.
TEST(KeychainLockedItemTest, AReadWithoutAuthenticationUIOfALockedItemIsNotAllowedAndAsksNothingMore) {
    SecretServiceDouble secrets(SecretServiceDouble::Search::findsLockedItem);
    const Keychain::Item item{"com.vantoro.brasko.identity.v1", "device"};

    EXPECT_EQ(Keychain::read(item, false).status, Keychain::Status::interactionNotAllowed);
    EXPECT_EQ(secrets.calls(), std::vector<std::string>{"org.freedesktop.Secret.Service.SearchItems"})
        << "no session opened, no unlock, no secret asked for";
}

}  // namespace
