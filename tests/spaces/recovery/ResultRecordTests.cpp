#include <gtest/gtest.h>

#include "native/SpacesRuntime/recovery/LocalRecoveryChildResult.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryChildRetirementResult.h"
#include "native/SpacesRuntime/recovery/LocalReverseRecoveryResult.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const char* kRun = "8F0E2D4C-1B3A-4958-8766-5443A2B1C0D9";
const char* kIntent = "11111111-2222-4333-8444-555555555555";

TEST(LocalRecoveryResultTest, AnEmptyRecoveryPrintsEveryKey) {
    const LocalReverseRecoveryResult empty{uuid(kRun), uuid(kIntent)};
    EXPECT_EQ(empty.line(), std::string(R"({"reviewedRun":")") + kRun + R"(","selected":")" + kIntent +
                                R"(","restored":[],"skipped":[],"newRuns":[],"skipReasons":{}})");

    LocalReverseRecoveryResult filled = empty;
    filled.restored = {900};
    filled.skipped = {5, 41};
    filled.newRuns = {uuid(kIntent)};
    filled.skipReasons = {{"5", "identity-absent"}, {"41", "completed-child"}};
    const auto json = platform::JsonFields::parse(filled.line());
    EXPECT_TRUE(json["skipReasons"]["41"].is_string()) << "window numbers are string keys";
    EXPECT_EQ(LocalReverseRecoveryResult::fromJson(json), filled);
}

TEST(LocalRecoveryResultTest, ChildResultsKeepTheirKeyOrderAndIgnoreUnknownKeys) {
    LocalRecoveryChildResult reconciled{uuid(kRun), uuid(kIntent),        uuid(kIntent),       uuid(kRun),
                                        41,         std::string(64, 'a'), std::string(64, 'b')};
    reconciled.unownedAdditionalWindows = 1;
    reconciled.unownedAdditionalWindowIDs = {77};
    reconciled.currentSpaceIDs = {11, 10};
    const std::string line = reconciled.line();
    EXPECT_EQ(line.substr(line.find("\"readOnlyOS\"")),
              R"("readOnlyOS":true,"unownedAdditionalWindows":1,"unownedAdditionalWindowIDs":[77],)"
              R"("historicalSpaceOrderChanged":false,"currentSpaceIDs":[11,10]})");
    auto json = platform::JsonFields::parse(line);
    json["later"] = 1;
    EXPECT_EQ(LocalRecoveryChildResult::fromJson(json), reconciled);

    const LocalRecoveryChildRetirementResult retired{uuid(kRun),           uuid(kIntent),        uuid(kIntent), uuid(kRun), 41,
                                                     std::string(64, 'c'), std::string(64, 'd'), "unknown",     {10, 11}};
    EXPECT_EQ(retired.line().substr(retired.line().find("\"historicalOutcome\"")),
              R"("historicalOutcome":"unknown","currentMembership":[10,11],"readOnlyOS":true,"newMoveIssued":false})");
    auto missing = platform::JsonFields::parse(retired.line());
    missing.erase("newMoveIssued");
    EXPECT_THROW(LocalRecoveryChildRetirementResult::fromJson(missing), platform::DecodingError);
}

}  // namespace
