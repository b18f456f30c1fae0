// The keychain when no Secret Service answers its search. Runs on a private
// bus of its own, so it must not share its process with the keyring tests.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/Keychain.h"
#include "tests/support/SecretServiceDouble.h"

using vantoro::platform::Keychain;

namespace {

const std::string kSearch = "org.freedesktop.Secret.Service.SearchItems";

TEST(KeychainWithoutSecretServiceTest, TheCheckAndAQuietLoadNeverFallBackToAReadThatMayPrompt) {
    const auto& secrets = vantoro::testing::SecretServiceDouble::forProcess();
    const size_t before = secrets.callCount();
    const Keychain::Item item{"com.vantoro.brasko.identity.v1", "device"};

    EXPECT_EQ(Keychain::find(item), Keychain::Status::failed);
    EXPECT_EQ(Keychain::read(item, false).status, Keychain::Status::failed);
    EXPECT_EQ(secrets.callsSince(before), (std::vector<std::string>{kSearch, kSearch})) << "nothing but the two searches";

    // A read that may prompt still asks; the double sees it go past the search.
    EXPECT_NE(Keychain::read(item, true).status, Keychain::Status::success);
    EXPECT_GT(secrets.callsSince(before).size(), 3u);
}

}  // namespace
