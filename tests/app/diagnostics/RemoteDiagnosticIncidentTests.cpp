#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "native/App/diagnostics/NumericDiagnosticTrail.h"
#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "platform/encoding/DecodingError.h"

namespace vantoro::testing {
namespace {

RemoteDiagnosticIncident validIncident() {
    return {"0F5E1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B", "capture", 1'700'000'000'000, "1.2.3", {{"stage", 85}}};
}

TEST(RemoteDiagnosticIncidentTest, EveryRuleOfTheRecordDecidesValidity) {
    struct Case {
        const char* name;
        std::function<void(RemoteDiagnosticIncident&)> change;
        bool valid;
    };
    const std::vector<Case> cases{
        {"as made", [](auto&) {}, true},
        {"lower-case id", [](auto& r) { r.reportId = "0f5e1a2b-3c4d-4e5f-8a6b-7c8d9e0f1a2b"; }, false},
        {"not a UUID", [](auto& r) { r.reportId = "report"; }, false},
        {"other type", [](auto& r) { r.type = "snapshot"; }, false},
        {"unexpected exit", [](auto& r) { r.type = "unexpected-exit"; }, true},
        {"at -1", [](auto& r) { r.at = -1; }, false},
        {"at 0", [](auto& r) { r.at = 0; }, true},
        {"at at the bound", [](auto& r) { r.at = 9'999'999'999'999; }, true},
        {"at beyond", [](auto& r) { r.at = 10'000'000'000'000; }, false},
        {"version 1.2", [](auto& r) { r.appVersion = "1.2"; }, false},
        {"version 1.2.3.4", [](auto& r) { r.appVersion = "1.2.3.4"; }, false},
        {"version 12345.0.0", [](auto& r) { r.appVersion = "12345.0.0"; }, false},
        {"version v1.2.3", [](auto& r) { r.appVersion = "v1.2.3"; }, false},
        {"fallback version", [](auto& r) { r.appVersion = "0.0.0"; }, true},
        {"no fields", [](auto& r) { r.fields.clear(); }, true},
        {"unknown name", [](auto& r) { r.fields["secret"] = 1; }, false},
        {"preservePhase 0", [](auto& r) { r.fields["preservePhase"] = 0; }, false},
        {"preservePhase 21", [](auto& r) { r.fields["preservePhase"] = 21; }, false},
        {"stage at its floor", [](auto& r) { r.fields["stage"] = -1'000'000; }, true},
        {"negative counter", [](auto& r) { r.fields["pipeline_busy"] = -1; }, false},
        {"cleanupAXCheck 31", [](auto& r) { r.fields["cleanupAXCheck"] = 31; }, true},
        {"cleanupAXCheck 32", [](auto& r) { r.fields["cleanupAXCheck"] = 32; }, false},
        {"admissionGate 8", [](auto& r) { r.fields["admissionGate"] = 8; }, false},
        {"trail row without row 0",
         [](auto& r) {
             for (size_t position = 0; position < 8; ++position) r.fields[NumericDiagnosticTrail::fieldName(1, position)] = 1;
         },
         false},
        {"trail row 0 without arg1",
         [](auto& r) {
             for (size_t position = 0; position < 7; ++position) r.fields[NumericDiagnosticTrail::fieldName(0, position)] = 1;
         },
         false},
    };
    for (const auto& c : cases) {
        auto incident = validIncident();
        c.change(incident);
        EXPECT_EQ(incident.valid(), c.valid) << c.name;
    }
    EXPECT_TRUE(RemoteDiagnosticIncident::validValue("trail3_ms", 9'999'999'999'999));
    EXPECT_FALSE(RemoteDiagnosticIncident::validValue("trail3_arg0", 1'000'001));
    EXPECT_EQ(RemoteDiagnosticIncident::allowList().size(), 190u);
}

TEST(RemoteDiagnosticIncidentTest, TheFilterKeepsOnlyAllowedIntegersInRange) {
    const nlohmann::json values{{"stage", 4.0},          {"code", true},        {"secret", 1},
                                {"origin", 2.5},         {"cleanupPhase", 9},   {"kind", std::numeric_limits<double>::infinity()},
                                {"lagDurationMs", 2e13}, {"pipeline_busy", 12}, {"generation", 3},
                                {"trail0_seq", -1}};
    EXPECT_EQ(RemoteDiagnosticIncident::filtered(values),
              (RemoteDiagnosticIncident::Fields{{"stage", 4}, {"pipeline_busy", 12}}));
    EXPECT_TRUE(RemoteDiagnosticIncident::filtered(nlohmann::json::array()).empty());
}

TEST(RemoteDiagnosticIncidentTest, TheBodyHasExactlyFiveKeysAndDecodesBack) {
    const auto incident = validIncident();
    const auto body = incident.body();
    EXPECT_EQ(body.size(), 5u);
    EXPECT_EQ(
        body.dump(),
        R"({"appVersion":"1.2.3","at":1700000000000,"fields":{"stage":85},"reportId":"0F5E1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B","type":"capture"})");
    auto extra = body;
    extra["note"] = "ignored";
    EXPECT_EQ(RemoteDiagnosticIncident::decode(extra), incident);
    auto missing = body;
    missing.erase("at");
    EXPECT_THROW(RemoteDiagnosticIncident::decode(missing), platform::DecodingError);
    auto wrongType = body;
    wrongType["fields"]["stage"] = "85";
    EXPECT_THROW(RemoteDiagnosticIncident::decode(wrongType), platform::DecodingError);
}

}  // namespace
}  // namespace vantoro::testing
