#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

#include "native/App/pairing/MacError.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/P256SigningKey.h"
#include "tests/app/pairing/KeychainTest.h"

using nlohmann::ordered_json;
using namespace vantoro;
using platform::Keychain;

namespace {

HostConfiguration pairing() {
    HostConfiguration configuration;
    configuration.EnrollmentApproval = HostEnrollmentApproval{1, "cGF5bG9hZA", "c2ln", "bWFj"};
    configuration.Endpoint = "https://brasko.example";
    configuration.DeviceID = "mac_AbCdEfGhIjKlMnOpQrStUv";
    configuration.PrivateKey = platform::Base64::encodeURL(platform::P256SigningKey::generate().rawRepresentation());
    configuration.BrowserKey = "BrowserKeyText";
    configuration.BrowserName = "Owner's phone";
    configuration.PairedAt = 1'780'000'000'123.0;
    configuration.ExtraBrowsers = std::vector<ApprovedBrowser>{{"KeyB", "Tablet", {}, {}}};
    return configuration;
}

AccountBinding storedBinding() {
    return {"https://brasko.example", "123456789",
            platform::Base64::encodeURL(platform::P256SigningKey::generate().rawRepresentation()), "owner@example.com",
            "account-1", 1'780'000'000'456.0};
}

class IdentityStoreTest : public vantoro::testing::KeychainTest {};

TEST_F(IdentityStoreTest, NoItemLoadsNothingAndIsNotSavedButUnreadable) {
    EXPECT_FALSE(IdentityStore::load(true));
    EXPECT_FALSE(IdentityStore::load(false));
    EXPECT_FALSE(IdentityStore::savedButUnreadable());
    EXPECT_FALSE(AccountStore::load(true));
}

TEST_F(IdentityStoreTest, SavedPairingLoadsBackAndSavingAgainReplacesTheOneItem) {
    HostConfiguration configuration = pairing();
    IdentityStore::save(configuration);
    EXPECT_EQ(IdentityStore::load(false), configuration);
    EXPECT_EQ(Keychain::read(IdentityStore::item, false).data, platform::JsonWriter::write(configuration.json()));

    configuration.ExtraBrowsers->push_back({"KeyC", {}, {}, {}});
    configuration.OwnerEmail = "owner@example.com";
    IdentityStore::save(configuration);
    EXPECT_EQ(IdentityStore::load(true), configuration);
    EXPECT_EQ(keyring().itemCount(IdentityStore::item.service, IdentityStore::item.account), 1u);
    EXPECT_TRUE(IdentityStore::savedButUnreadable());

    EXPECT_EQ(IdentityStore::remove(), KeychainRemoval::removed);
    EXPECT_EQ(IdentityStore::remove(), KeychainRemoval::removed) << "an absent item counts as removed";
    EXPECT_FALSE(IdentityStore::load(true));
    EXPECT_FALSE(IdentityStore::savedButUnreadable());
}

TEST_F(IdentityStoreTest, ADeletionTheKeychainRefusesIsReportedAndKeepsTheItem) {
    IdentityStore::save(pairing());
    AccountStore::save(storedBinding());
    Keychain::injectFaultForTesting(Keychain::Operation::remove, Keychain::Status::interactionNotAllowed);
    EXPECT_EQ(IdentityStore::remove(), KeychainRemoval::failed);
    EXPECT_EQ(AccountStore::remove(), KeychainRemoval::failed);
    Keychain::injectFaultForTesting(Keychain::Operation::remove, std::nullopt);
    EXPECT_TRUE(IdentityStore::load(true));
    EXPECT_TRUE(AccountStore::load(true));
    EXPECT_EQ(AccountStore::remove(), KeychainRemoval::removed);
    EXPECT_FALSE(AccountStore::load(true));
}

TEST_F(IdentityStoreTest, DataThatIsNoPairingLoadsNothingButIsSaved) {
    ordered_json json = pairing().json();
    json.erase("BrowserKey");
    ASSERT_EQ(Keychain::add(IdentityStore::item, platform::JsonWriter::write(json)), Keychain::Status::success);
    EXPECT_FALSE(IdentityStore::load(true));
    EXPECT_TRUE(IdentityStore::savedButUnreadable());

    ASSERT_EQ(Keychain::add(IdentityStore::item, "not JSON at all"), Keychain::Status::success);
    EXPECT_FALSE(IdentityStore::load(true));
    EXPECT_TRUE(IdentityStore::savedButUnreadable());
}

TEST_F(IdentityStoreTest, UnknownKeysAreIgnoredAndDroppedOnTheNextSave) {
    ordered_json json = pairing().json();
    json["FutureField"] = {{"x", 1}};
    ASSERT_EQ(Keychain::add(IdentityStore::item, platform::JsonWriter::write(json)), Keychain::Status::success);
    const std::optional<HostConfiguration> loaded = IdentityStore::load(true);
    ASSERT_TRUE(loaded);
    IdentityStore::save(*loaded);
    EXPECT_EQ(Keychain::read(IdentityStore::item, true).data.find("FutureField"), std::string::npos);
    EXPECT_EQ(IdentityStore::load(true), loaded);
}

TEST_F(IdentityStoreTest, RecordThatCannotBeWrittenLeavesTheSavedOneAlone) {
    const HostConfiguration saved = pairing();
    IdentityStore::save(saved);
    HostConfiguration broken = saved;
    broken.BrowserName = std::string("\xff\xfe");
    EXPECT_THROW(IdentityStore::save(broken), platform::JsonWriteError);
    EXPECT_EQ(IdentityStore::load(true), saved);
}

TEST_F(IdentityStoreTest, LockedKeyringIsReadWithoutPromptAsSavedButUnreadable) {
    const HostConfiguration configuration = pairing();
    IdentityStore::save(configuration);
    AccountStore::save(storedBinding());
    keyring().lockLogin();
    struct Unlock {
        vantoro::testing::KeyringSession& keyring;
        ~Unlock() { keyring.unlockLogin(); }
    } unlock{keyring()};

    EXPECT_EQ(Keychain::read(IdentityStore::item, false).status, Keychain::Status::interactionNotAllowed);
    EXPECT_FALSE(IdentityStore::load(false));
    EXPECT_FALSE(AccountStore::load(false));
    EXPECT_TRUE(IdentityStore::savedButUnreadable());
    EXPECT_EQ(Keychain::find(AccountStore::item), Keychain::Status::success);
    EXPECT_EQ(Keychain::find({"com.vantoro.brasko.unknown.v1", "device"}), Keychain::Status::itemNotFound);

    keyring().unlockLogin();
    EXPECT_EQ(IdentityStore::load(false), configuration);
}

TEST_F(IdentityStoreTest, AccountBindingHasItsOwnItem) {
    AccountBinding saved = storedBinding();
    AccountStore::save(saved);
    EXPECT_EQ(AccountStore::load(true), saved);
    EXPECT_FALSE(IdentityStore::load(true));  // not the pairing's item
    saved.Email = "other@example.com";
    AccountStore::save(saved);
    EXPECT_EQ(AccountStore::load(false), saved);
    EXPECT_EQ(keyring().itemCount(AccountStore::item.service, AccountStore::item.account), 1u);

    ordered_json json = saved.json();
    json.erase("LinkedAt");
    ASSERT_EQ(Keychain::add(AccountStore::item, platform::JsonWriter::write(json)), Keychain::Status::success);
    EXPECT_FALSE(AccountStore::load(true));
}

TEST_F(IdentityStoreTest, AKeychainCallRunsNoWorkOfTheCallingThread) {
    const Keychain::Item item{"com.vantoro.tests.keychain-turns", "item"};
    const std::vector<std::pair<const char*, std::function<bool()>>> calls{
        {"save", [&] { return Keychain::save(item, "data") == Keychain::SaveResult::saved; }},
        {"read", [&] { return Keychain::read(item, false).data == "data"; }},
        {"remove", [&] { return Keychain::remove(item) == Keychain::Status::success; }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        EXPECT_TRUE(call());
        EXPECT_FALSE(fired) << "the timer ran inside the call";
        QCoreApplication::processEvents();
        EXPECT_TRUE(fired);
    }
}

}  // namespace
