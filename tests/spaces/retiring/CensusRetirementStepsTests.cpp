#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "tests/spaces/retiring/CensusRetirementFixture.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;

namespace {

namespace Census = NativeCensusReturnRetirement;
namespace Empty = NativeEmptyCensusRetirement;
using Case = JournalError::Case;

TEST_F(CensusReturnStepsTest, TheClosedOutsideWindowIsListedAndTheRetirementEndsTheCensusHold) {
    const json pins = inspection();
    EXPECT_EQ(keysOf(pins),
              (std::vector<std::string>{"addedWindowIDs", "baselineSHA256", "current", "extrasSHA256", "historicalOutcome",
                                        "intentsSHA256", "observationSHA256", "removedWindowIDs", "visitSHA256"}));
    EXPECT_EQ(pins["removedWindowIDs"], json::array({codexWindow}));
    EXPECT_EQ(pins["addedWindowIDs"], json::array());
    EXPECT_EQ(pins["current"], second);
    EXPECT_EQ(pins["historicalOutcome"], "unknown");
    EXPECT_EQ(pins["extrasSHA256"], json({{kCensusBaselineFile, ReceiptFiles::hash(readAll(run / kCensusBaselineFile))}}));
    EXPECT_EQ(pins["visitSHA256"], ReceiptFiles::hash(readAll(run / DesktopVisitJournal::kCensusVisits)));
    EXPECT_TRUE(holds());

    retire(pinsOf(pins, "visitSHA256"));
    const std::string bytes = readAll(run / Census::kReceiptName);
    const auto receipt = Census::Receipt::fromJson(json::parse(bytes));
    EXPECT_EQ(bytes, ReceiptFiles::encode(receipt.toJson())) << "canonical";
    EXPECT_EQ(receipt.format, 3);
    EXPECT_EQ(receipt.current, second);
    EXPECT_EQ(receipt.source, s.source());
    ASSERT_EQ(receipt.removed.size(), 1u);
    EXPECT_EQ(receipt.removed.front().id, codexWindow);
    EXPECT_TRUE(receipt.added && receipt.added->empty());
    EXPECT_EQ(receipt.local, ReviewerAuthority::ofThisProcessIfKnown());
    EXPECT_TRUE(Census::completed(run));
    EXPECT_FALSE(holds());

    EXPECT_EQ(journalErrorOf([&] { retire(pinsOf(pins, "visitSHA256")); }), Case::recoveryOnly);
    EXPECT_EQ(readAll(run / Census::kReceiptName), bytes);
}

TEST_F(CensusReturnStepsTest, TheOutsideApplicationMustStillRunWithItsStartTime) {
    const CensusRetirementPins pins = pinsOf(inspection(), "visitSHA256");
    change([&](sim::SimState& state) { state.rebirthProcess(outside); });
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof) << "relaunched";
    change([&](sim::SimState& state) { state.endProcess(outside); });
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof) << "quit";
    EXPECT_EQ(journalErrorOf([&] { retire(pins); }), Case::invalidProof);
    EXPECT_FALSE(retired());
    EXPECT_TRUE(holds());
}

TEST_F(CensusReturnStepsTest, APinThatDiffersRefusesBeforeTheWatch) {
    const json inspected = inspection();
    const struct {
        const char* what;
        std::function<void(CensusRetirementPins&)> change;
    } cases[] = {
        {"visit journal", [](CensusRetirementPins& p) { p.visitSHA = std::string(64, '0'); }},
        {"intent journal", [](CensusRetirementPins& p) { p.intentsSHA = std::string(64, '0'); }},
        {"baseline", [](CensusRetirementPins& p) { p.baselineSHA = std::string(64, '0'); }},
        {"original manifest", [](CensusRetirementPins& p) { p.originalManifest += " "; }},
        {"reviewer of another build", [](CensusRetirementPins& p) { p.reviewerSHA = std::string(64, 'c'); }},
        {"observation", [](CensusRetirementPins& p) { p.observationSHA = std::string(64, '0'); }},
        {"another current Space", [this](CensusRetirementPins& p) { p.current = s.desktop; }},
    };
    for (const auto& c : cases) {
        CensusRetirementPins pins = pinsOf(inspected, "visitSHA256");
        c.change(pins);
        EXPECT_EQ(journalErrorOf([&] { retire(pins); }), Case::invalidProof) << c.what;
        EXPECT_FALSE(retired()) << c.what;
    }
    // An original manifest of another realm fails only as a stored receipt.
    CensusRetirementPins foreign = pinsOf(inspected, "visitSHA256");
    foreign.originalManifest = R"({"files":{},"realm":"other"})";
    foreign.originalSHA = ReceiptFiles::hash(foreign.originalManifest);
    EXPECT_EQ(journalErrorOf([&] { retire(foreign); }), Case::invalidProof);
    EXPECT_FALSE(retired());
}

TEST_F(CensusReturnStepsTest, AKeyBeforeARoundCancelsAndASecondDisplayIsRefused) {
    const CensusRetirementPins pins = pinsOf(inspection(), "visitSHA256");
    keyAt("displayMirrorsDisplay");
    EXPECT_EQ(spaceFailureOf([&] { retire(pins); }).first, NativeSpaceFailure::Case::cancelled);
    EXPECT_FALSE(retired());

    change([](sim::SimState& state) { state.faults.clear(); });
    fault("onlineDisplayList", sim::FaultEffect::mutate,
          json::array({{{"command", "addDisplay"}, {"mode", platform::DisplayMode{800, 600, 800, 600, 1}}}}));
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { retire(pins); }), Case::invalidProof);
    EXPECT_FALSE(retired());
}

TEST_F(EmptyCensusStepsTest, RetiresOnlyWhileTheOverviewIsClosed) {
    const json pins = inspection();
    EXPECT_EQ(keysOf(pins), (std::vector<std::string>{"baselineSHA256", "current", "extrasSHA256", "intentsSHA256",
                                                      "ledgerSHA256", "missionControlClosed", "observationSHA256", "run"}));
    EXPECT_EQ(pins["run"], runID());
    EXPECT_EQ(pins["current"], s.desktop);
    EXPECT_EQ(pins["missionControlClosed"], true);
    EXPECT_TRUE(holds());

    showOverview(true);
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { retire(pinsOf(pins, "ledgerSHA256")); }), Case::invalidProof);
    EXPECT_FALSE(retired());

    showOverview(false);
    retire(pinsOf(pins, "ledgerSHA256"));
    const std::string bytes = readAll(run / Empty::kReceiptName);
    const auto receipt = Empty::Receipt::fromJson(json::parse(bytes));
    EXPECT_EQ(receipt.format, 2);
    EXPECT_EQ(receipt.preparationOutcome, Empty::kCurrentStateOutcome);
    EXPECT_EQ(receipt.current, s.desktop);
    EXPECT_EQ(BaselinePin::hash(receipt.observation), pins["observationSHA256"]);
    EXPECT_TRUE(Empty::completed(run));
    EXPECT_FALSE(holds());

    // A second retirement proves everything again and then finds the receipt.
    EXPECT_EQ(journalErrorOf([&] { retire(pinsOf(pins, "ledgerSHA256")); }), Case::recoveryOnly);
    EXPECT_EQ(readAll(run / Empty::kReceiptName), bytes);
}

TEST_F(EmptyCensusStepsTest, ARunNotNamedInCanonicalUpperCaseIsRefusedBeforeAnyFile) {
    const CensusRetirementPins pins = pinsOf(inspection(), "ledgerSHA256");
    std::string lower = runID();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // No such directory exists: a refusal after a read would be unsafeStorage.
    EXPECT_EQ(journalErrorOf([&] { runTask(Empty::retire(lower, pins)); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { Empty::inspect(lower); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { Empty::inspect("{" + runID() + "}"); }), Case::invalidProof);
    EXPECT_FALSE(retired());
}

TEST_F(EmptyCensusStepsTest, AKeyDuringTheWatchCancelsIt) {
    const CensusRetirementPins pins = pinsOf(inspection(), "ledgerSHA256");
    keyAt("currentSpace");
    EXPECT_EQ(spaceFailureOf([&] { retire(pins); }).first, NativeSpaceFailure::Case::cancelled);
    EXPECT_FALSE(retired());
    EXPECT_TRUE(holds());
}

}  // namespace
