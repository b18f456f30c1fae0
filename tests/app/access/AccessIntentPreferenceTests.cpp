#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/access/AccessIntentPreference.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/SamplePairing.h"
#include "tests/support/VantoroTest.h"

using vantoro::AccessIntentPreference;
using vantoro::HostConfiguration;
using vantoro::platform::UserDefaults;
using nlohmann::json;

namespace {

class AccessIntentPreferenceTest : public vantoro::testing::VantoroTest {
protected:
    static HostConfiguration pairing() { return vantoro::testing::samplePairing(); }
    void SetUp() override {
        VantoroTest::SetUp();
        defaults = UserDefaults::standard();  // inside this test's home
    }
    void store(const std::string& text) {
        defaults->setData(AccessIntentPreference::defaultsKey, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::optional<UserDefaults> defaults;
};

TEST_F(AccessIntentPreferenceTest, BindingHashesTheThreeNamesAsACompactArrayWithEscapedSlashes) {
    EXPECT_EQ(AccessIntentPreference::binding(pairing()),
              vantoro::platform::Sha256::hex(
                  R"(["https:\/\/brasko.example\/","mac_ABCDEFGHIJKLMNOPQRSTUV","BPrimaryBrowserKey"])"));
}

TEST_F(AccessIntentPreferenceTest, TheChoiceIsRememberedForItsPairingOnly) {
    EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), std::nullopt);
    EXPECT_TRUE(AccessIntentPreference::set(true, pairing(), *defaults));
    EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), true);
    const auto stored = *defaults->dataForKey(AccessIntentPreference::defaultsKey);
    EXPECT_EQ(json::parse(stored.begin(), stored.end()),
              (json{{"format", 1}, {"binding", AccessIntentPreference::binding(pairing())}, {"enabled", true}}));

    for (auto change : {&HostConfiguration::Endpoint, &HostConfiguration::DeviceID, &HostConfiguration::BrowserKey}) {
        HostConfiguration other = pairing();
        other.*change += "2";
        EXPECT_EQ(AccessIntentPreference::remembered(other, *defaults), std::nullopt);
    }
    HostConfiguration renamed = pairing();
    renamed.BrowserName = "Other phone";
    renamed.PrivateKey = "x";
    EXPECT_EQ(AccessIntentPreference::remembered(renamed, *defaults), true) << "only the three names bind";

    EXPECT_TRUE(AccessIntentPreference::set(false, pairing(), *defaults));
    EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), false);
}

TEST_F(AccessIntentPreferenceTest, TheFormatIsAnyNumberEqualToOne) {
    const std::string binding = AccessIntentPreference::binding(pairing());
    struct Case {
        const char* format;
        std::optional<bool> remembered;
    };
    const Case cases[] = {
        {"1", false},      {"1.0", false},   {"1e0", false},         {"10e-1", false},
        {"1.5", {}},       {"2.0", {}},      {"-1", {}},             {"0", {}},
        {"1e400", {}},     {"true", {}},     {"[1]", {}},            {"18446744073709551617", {}},
    };
    for (const Case& c : cases) {
        store(std::string(R"({"format":)") + c.format + R"(,"binding":")" + binding + R"(","enabled":false})");
        EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), c.remembered) << c.format;
    }
}

TEST_F(AccessIntentPreferenceTest, EveryUnreadableEntryReadsAsNoChoice) {
    const std::string binding = AccessIntentPreference::binding(pairing());
    const std::string head = R"({"format":1,"binding":")" + binding + R"(","enabled":true,"pad":")";
    const std::string exact = head + std::string(AccessIntentPreference::maxEntryBytes - head.size() - 2, 'p') + "\"}";
    ASSERT_EQ(exact.size(), 1024u);
    store(exact);
    EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), true) << "1,024 bytes are read; other keys ignored";
    store(head + std::string(AccessIntentPreference::maxEntryBytes - head.size() - 1, 'p') + "\"}");
    EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), std::nullopt) << "1,025 bytes are not";

    const std::vector<std::string> unreadable{
        R"({"format":2,"binding":")" + binding + R"(","enabled":true})",
        R"({"format":1,"binding":")" + AccessIntentPreference::binding(HostConfiguration{}) + R"(","enabled":true})",
        R"({"format":1,"binding":")" + binding + R"("})",
        R"({"format":1,"binding":")" + binding + R"(","enabled":"true"})",
        R"({"format":"1","binding":")" + binding + R"(","enabled":true})",
        R"({"binding":")" + binding + R"(","enabled":true})",
        R"([1,")" + binding + R"(",true])",
        "not json",
    };
    for (const auto& text : unreadable) {
        store(text);
        EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), std::nullopt) << text;
    }
    defaults->setString(AccessIntentPreference::defaultsKey, R"({"format":1,"binding":")" + binding + R"(","enabled":true})");
    EXPECT_EQ(AccessIntentPreference::remembered(pairing(), *defaults), std::nullopt) << "a text, not data";
}

TEST_F(AccessIntentPreferenceTest, AStoreThatCannotBeWrittenIsNotVerified) {
    std::filesystem::create_directories(defaults->path());  // the settings file's place is taken by a folder
    EXPECT_FALSE(AccessIntentPreference::set(true, pairing(), *defaults));
    EXPECT_FALSE(AccessIntentPreference::set(false, pairing(), *defaults));
}

}  // namespace
