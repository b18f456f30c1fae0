#include <sstream>

#include <gtest/gtest.h>

#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/HostConfiguration.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonWriter.h"

using nlohmann::ordered_json;
using namespace vantoro;

namespace {

HostConfiguration minimalConfiguration() {
    HostConfiguration configuration;
    configuration.Endpoint = "https://brasko.example";
    configuration.DeviceID = "mac_AbCdEfGhIjKlMnOpQrStUv";
    configuration.PrivateKey = "c2VjcmV0LWtleS1ieXRlcy1vZi10aGlydHktdHdvLWI";
    configuration.BrowserKey = "BrowserKeyText";
    return configuration;
}

HostConfiguration fullConfiguration() {
    HostConfiguration configuration = minimalConfiguration();
    configuration.EnrollmentApproval = HostEnrollmentApproval{1, "cGF5bG9hZA", "c2ln", "bWFj"};
    configuration.BrowserName = "Owner's phone";
    configuration.OwnerEmail = "owner@example.com";
    configuration.PairedAt = 1'780'000'000'123.0;
    configuration.ExtraBrowsers = std::vector<ApprovedBrowser>{
        {"KeyB", "Tablet", 1'780'000'100'000.5, HostEnrollmentApproval{1, "cA", "cw", "bQ"}},
        {"KeyA", std::nullopt, std::nullopt, std::nullopt},
    };
    return configuration;
}

TEST(HostConfigurationTest, MinimalRecordIsWrittenWithExactlyItsFourKeys) {
    EXPECT_EQ(platform::JsonWriter::write(minimalConfiguration().json()),
              R"({"Endpoint":"https:\/\/brasko.example","DeviceID":"mac_AbCdEfGhIjKlMnOpQrStUv",)"
              R"("PrivateKey":"c2VjcmV0LWtleS1ieXRlcy1vZi10aGlydHktdHdvLWI","BrowserKey":"BrowserKeyText"})");
}

TEST(HostConfigurationTest, FullRecordRoundTripsInFieldOrder) {
    const HostConfiguration configuration = fullConfiguration();
    const ordered_json json = configuration.json();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"EnrollmentApproval", "Endpoint", "DeviceID", "PrivateKey", "BrowserKey",
                                              "BrowserName", "OwnerEmail", "PairedAt", "ExtraBrowsers"}));
    EXPECT_EQ(json.at("ExtraBrowsers").at(1), (ordered_json{{"Key", "KeyA"}}));
    EXPECT_EQ(HostConfiguration::fromJSON(ordered_json::parse(platform::JsonWriter::write(json))), configuration);
}

TEST(HostConfigurationTest, ReadingFollowsTheRecordRules) {
    ordered_json json = minimalConfiguration().json();
    json["BrowserName"] = nullptr;
    json["ExtraBrowsers"] = nullptr;
    json["SomethingNew"] = {{"a", 1}};
    EXPECT_EQ(HostConfiguration::fromJSON(json), minimalConfiguration());

    const std::vector<std::function<void(ordered_json&)>> unreadable = {
        [](ordered_json& j) { j.erase("BrowserKey"); },
        [](ordered_json& j) { j["BrowserKey"] = nullptr; },
        [](ordered_json& j) { j["DeviceID"] = 5; },
        [](ordered_json& j) { j["PairedAt"] = "1780000000000"; },
        [](ordered_json& j) { j["OwnerEmail"] = false; },
        [](ordered_json& j) { j["ExtraBrowsers"] = ordered_json::object(); },
        [](ordered_json& j) { j["ExtraBrowsers"] = ordered_json::array({{{"Name", "No key"}}}); },
        [](ordered_json& j) { j["EnrollmentApproval"] = {{"version", 1}, {"payload", "p"}, {"signature", "s"}}; },
    };
    for (size_t index = 0; index < unreadable.size(); ++index) {
        ordered_json broken = minimalConfiguration().json();
        unreadable[index](broken);
        EXPECT_THROW(HostConfiguration::fromJSON(broken), platform::DecodingError) << index;
    }
    EXPECT_THROW(HostConfiguration::fromJSON(ordered_json::array()), platform::DecodingError);
}

TEST(HostConfigurationTest, ApprovedBrowserNamesFillInMissingNames) {
    HostConfiguration configuration = minimalConfiguration();
    EXPECT_EQ(configuration.approvedBrowserNames(), std::vector<std::string>{"Browser"});
    configuration.ExtraBrowsers = std::vector<ApprovedBrowser>{{"K1", "Laptop", {}, {}}, {"K2", {}, {}, {}}};
    EXPECT_EQ(configuration.approvedBrowserNames(), (std::vector<std::string>{"Browser", "Laptop", "Browser"}));
    configuration.BrowserName = "Phone";
    EXPECT_EQ(configuration.approvedBrowserNames().front(), "Phone");
}

TEST(HostConfigurationTest, PairingSignatureFollowsDeviceAndBrowserSet) {
    HostConfiguration first = minimalConfiguration();
    first.ExtraBrowsers = std::vector<ApprovedBrowser>{{"KeyB", {}, {}, {}}, {"KeyA", {}, {}, {}}};
    HostConfiguration reordered = first;
    std::reverse(reordered.ExtraBrowsers->begin(), reordered.ExtraBrowsers->end());
    reordered.BrowserName = "Renamed";
    EXPECT_EQ(first.pairingSignature(), "mac_AbCdEfGhIjKlMnOpQrStUv|BrowserKeyText|KeyA|KeyB");
    EXPECT_EQ(reordered.pairingSignature(), first.pairingSignature());
    HostConfiguration removed = first;
    removed.ExtraBrowsers->pop_back();
    EXPECT_NE(removed.pairingSignature(), first.pairingSignature());
    EXPECT_EQ(minimalConfiguration().pairingSignature(), "mac_AbCdEfGhIjKlMnOpQrStUv|BrowserKeyText");
}

TEST(HostConfigurationTest, TextFormsLeaveTheKeysOut) {
    std::ostringstream configurationText;
    configurationText << fullConfiguration();
    EXPECT_EQ(configurationText.str().find(fullConfiguration().PrivateKey), std::string::npos);
    EXPECT_NE(configurationText.str().find("mac_AbCdEfGhIjKlMnOpQrStUv"), std::string::npos);

    const AccountBinding binding{"https://brasko.example", "123456789", "bGluay1rZXk", "owner@example.com", "acct", 1.0};
    std::ostringstream bindingText;
    bindingText << binding;
    EXPECT_EQ(bindingText.str().find(binding.LinkKey), std::string::npos);
}

TEST(AccountBindingTest, AllSixKeysAreWrittenInOrderAndRequired) {
    const AccountBinding binding{"https://brasko.example", "123456789", "bGluay1rZXk", "owner@example.com", "acct",
                                 1'780'000'000'123.0};
    EXPECT_EQ(platform::JsonWriter::write(binding.json()),
              R"({"Endpoint":"https:\/\/brasko.example","LinkID":"123456789","LinkKey":"bGluay1rZXk",)"
              R"("Email":"owner@example.com","Account":"acct","LinkedAt":1780000000123})");
    ordered_json extra = binding.json();
    extra["Other"] = true;
    EXPECT_EQ(AccountBinding::fromJSON(extra), binding);
    for (const char* key : {"Endpoint", "LinkID", "LinkKey", "Email", "Account", "LinkedAt"}) {
        ordered_json missing = binding.json();
        missing.erase(key);
        EXPECT_THROW(AccountBinding::fromJSON(missing), platform::DecodingError) << key;
    }
    ordered_json mistyped = binding.json();
    mistyped["LinkedAt"] = "soon";
    EXPECT_THROW(AccountBinding::fromJSON(mistyped), platform::DecodingError);
}

}  // namespace
