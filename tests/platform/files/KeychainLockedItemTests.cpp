// The keychain's read of an item held only in a locked collection. Runs on a
// private bus of its own, so it must not share its process with the keyring
// tests or a double that answers the search another way.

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
    const auto& secrets = SecretServiceDouble::forProcess(SecretServiceDouble::Search::findsLockedItem);
    const size_t before = secrets.callCount();
    const Keychain::Item item{"com.vantoro.brasko.identity.v1", "device"};

    EXPECT_EQ(Keychain::read(item, false).status, Keychain::Status::interactionNotAllowed);
    EXPECT_EQ(secrets.callsSince(before), std::vector<std::string>{"org.freedesktop.Secret.Service.SearchItems"})
        << "no session opened, no unlock, no secret asked for";
}

}  // namespace
