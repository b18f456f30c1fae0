#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/retiring/NativeDesktopVisitReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirement.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "tests/spaces/reviews/HeldVisitRunFixture.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Review = NativeDesktopVisitReview;
using nlohmann::json;

namespace {

constexpr const char* kOriginalManifest = R"({"files":{"native/App/main.cpp":"ab"},"realm":"vantoro-mac-v1"})";

// The operations run in this process here: one start epoch for all of them,
// which the hold reader and the retirement refuse where they must differ.
class UnknownDesktopVisitReviewTest : public HeldVisitRunTest {
protected:
    Review::ReviewPins pinsOf(const json& inspection) const {
        Review::ReviewPins pins;
        pins.visitSHA256 = inspection["visitSHA256"];
        pins.intentsSHA256 = inspection["intentsSHA256"];
        pins.baselineSHA256 = inspection["baselineSHA256"];
        pins.originalManifest = kOriginalManifest;
        pins.originalSourceSHA256 = ReceiptFiles::hash(kOriginalManifest);
        pins.reviewerSourceSHA256 = manifestSHA();
        pins.expectedCurrent = inspection["current"];
        pins.expectedObservationSHA256 = inspection["observationSHA256"];
        return pins;
    }
    void review(const Review::ReviewPins& pins) { runTask(Review::review(parent, pins)); }
    void review() { review(pinsOf(inspection())); }
    void freshReturn() { runTask(Review::freshReturn(parent, reviewSHA(), manifestSHA())); }
    bool reviewed() const { return std::filesystem::exists(parent / Review::kReviewReceipt); }
};

TEST_F(UnknownDesktopVisitReviewTest, TheInspectionPinsTheRunAndTheDesktopAndTheReviewWritesOneReceipt) {
    const json pins = inspection();
    std::vector<std::string> keys;
    for (const auto& [key, value] : pins.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"baselineSHA256", "current", "historicalTarget", "intentsSHA256", "observation",
                                              "observationSHA256", "original", "unarmedChild", "visitSHA256"}));
    EXPECT_EQ(pins["current"], s.desktop);
    EXPECT_EQ(pins["original"], s.space);
    EXPECT_EQ(pins["historicalTarget"], s.desktop);
    EXPECT_EQ(pins["unarmedChild"], json::object());
    EXPECT_EQ(pins["observationSHA256"], BaselinePin::hash(Snapshot::fromJson(pins["observation"])));

    review(pinsOf(pins));
    const auto stored = Review::readReview(parent);
    EXPECT_EQ(stored.bytes, ReceiptFiles::encode(stored.review.toJson())) << "canonical bytes";
    Review::validate(stored.review, parent, DesktopVisitJournal::kSingletonVisits);
    EXPECT_EQ(stored.review.format, 3);
    EXPECT_EQ(stored.review.current, s.desktop);
    EXPECT_EQ(stored.review.source, s.source());
    EXPECT_EQ(stored.review.observationSHA256, pins["observationSHA256"].get<std::string>());
    EXPECT_EQ(stored.review.local, ReviewerAuthority::ofThisProcessIfKnown());
    EXPECT_TRUE(parentHeld()) << "a review alone settles nothing";
    EXPECT_EQ(inspection()["unarmedChild"], json::object()) << "no child run yet";

    EXPECT_EQ(journalErrorOf([&] { review(pinsOf(pins)); }), JournalError::Case::recoveryOnly);
    EXPECT_EQ(readAll(parent / Review::kReviewReceipt), stored.bytes);
}

TEST_F(UnknownDesktopVisitReviewTest, APinThatDoesNotMatchRefusesTheReviewBeforeAnyFile) {
    const json pins = inspection();
    const struct {
        const char* what;
        std::function<void(Review::ReviewPins&)> change;
    } cases[] = {
        {"visit journal", [](Review::ReviewPins& p) { p.visitSHA256 = std::string(64, '0'); }},
        {"run journal", [](Review::ReviewPins& p) { p.intentsSHA256 = std::string(64, '0'); }},
        {"baseline", [](Review::ReviewPins& p) { p.baselineSHA256 = std::string(64, '0'); }},
        {"original manifest", [](Review::ReviewPins& p) { p.originalManifest += " "; }},
        {"reviewer of another build", [](Review::ReviewPins& p) { p.reviewerSourceSHA256 = std::string(64, 'c'); }},
        {"observation", [](Review::ReviewPins& p) { p.expectedObservationSHA256 = std::string(64, '0'); }},
        {"the fullscreen Space as current", [this](Review::ReviewPins& p) { p.expectedCurrent = s.space; }},
    };
    for (const auto& c : cases) {
        Review::ReviewPins changed = pinsOf(pins);
        c.change(changed);
        EXPECT_EQ(journalErrorOf([&] { review(changed); }), JournalError::Case::invalidProof) << c.what;
        EXPECT_FALSE(reviewed()) << c.what;
    }
}

TEST_F(UnknownDesktopVisitReviewTest, TheDisplayShowingTheFullscreenSpaceCannotBeInspected) {
    change([&](sim::SimState& state) { state.setCurrentSpace(1, s.space); });
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), JournalError::Case::invalidProof);
}

TEST_F(UnknownDesktopVisitReviewTest, ADisplayAddedOrAKeyDuringTheConfirmingObservationsWritesNothing) {
    const Review::ReviewPins pins = pinsOf(inspection());
    displayAddedAt("displayMirrorsDisplay");
    const auto [added, sentence] = spaceFailureOf([&] { review(pins); });
    EXPECT_EQ(added, NativeSpaceFailure::Case::identityChanged);
    EXPECT_EQ(sentence, "The exact window or process identity changed.");
    EXPECT_FALSE(reviewed());

    change([&](sim::SimState& state) { state.removeDisplay(state.displays.back().id); });
    keyAt("displayMirrorsDisplay");
    EXPECT_EQ(spaceFailureOf([&] { review(pins); }).first, NativeSpaceFailure::Case::cancelled);
    EXPECT_FALSE(reviewed());
}

TEST_F(UnknownDesktopVisitReviewTest, AnotherHeldRunRefusesTheReview) {
    const auto other = NativeSpaceStorage::newRun();
    writeJson(other / DesktopVisitJournal::kVisits, visitLedger({visit(DesktopVisitRecord::Phase::unknown)}).toJson());
    EXPECT_EQ(spaceFailureOf([&] { review(); }).first, NativeSpaceFailure::Case::unknown);
    EXPECT_FALSE(reviewed());
}

TEST_F(UnknownDesktopVisitReviewTest, TheFreshReturnPressesOnceAndItsChildHoldsTheFiveFiles) {
    review();
    freshReturn();
    EXPECT_EQ(presses(), (std::vector<std::string>{press(s.desktop), press(s.space)}));
    EXPECT_EQ(currentSpace(), s.space);
    EXPECT_EQ(namesIn(child()), (std::vector<std::string>{".writer-lock", DesktopVisitJournal::kRestoreVisits,
                                                          Review::kReturnComplete, Review::kReturnRequest, "intents.json"}));
    const auto complete = Review::ReturnComplete::fromJson(json::parse(readAll(child() / Review::kReturnComplete)));
    EXPECT_EQ(complete.observedCurrent, s.space);
    EXPECT_EQ(complete.requestSHA256, ReceiptFiles::hash(readAll(child() / Review::kReturnRequest)));
    EXPECT_TRUE(complete.actualAXFullscreenVerified);
    // Review and return in one process: the hold reader wants the return made by another.
    EXPECT_EQ(journalErrorOf([&] { parentHeld(); }), JournalError::Case::invalidProof);

    // Again: the display no longer shows the reviewed desktop.
    EXPECT_EQ(spaceFailureOf([&] { freshReturn(); }).first, NativeSpaceFailure::Case::identityChanged);
}

TEST_F(UnknownDesktopVisitReviewTest, AKeyBeforeThePressLeavesAnUnarmedChildWhoseRequestMustComeFromAnotherProcess) {
    review();
    keyAt("workspaceOpenApplication");
    EXPECT_EQ(journalErrorOf([&] { freshReturn(); }), JournalError::Case::unresolved);
    EXPECT_EQ(presses(), std::vector<std::string>{press(s.desktop)}) << "nothing pressed";
    EXPECT_EQ(currentSpace(), s.desktop);
    EXPECT_EQ(namesIn(child()), (std::vector<std::string>{".writer-lock", DesktopVisitJournal::kRestoreVisits,
                                                          Review::kReturnRequest, "intents.json"}));
    EXPECT_TRUE(DesktopVisitJournal::decode(readAll(child() / DesktopVisitJournal::kRestoreVisits)).visits.empty());
    EXPECT_TRUE(parentHeld());
    // The review and the request were made by this one process: the child's
    // file proof refuses it, so the inspection prints no retirement pins.
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), JournalError::Case::invalidProof);
}

TEST_F(UnknownDesktopVisitReviewTest, AnOperatingSystemUpdateAfterTheReviewRefusesTheReturn) {
    review();
    change([](sim::SimState& state) { state.osBuild = "24G84"; });
    EXPECT_EQ(journalErrorOf([&] { freshReturn(); }), JournalError::Case::invalidProof);
    EXPECT_FALSE(std::filesystem::exists(child()));
    EXPECT_EQ(presses(), std::vector<std::string>{press(s.desktop)});
}

TEST_F(UnknownDesktopVisitReviewTest, AReturnStoppedBeforeItsJournalCanBeNeitherCompletedNorRetired) {
    review();
    ASSERT_EQ(::mkdir(child().c_str(), 0700), 0);
    EXPECT_EQ(journalErrorOf([&] { freshReturn(); }), JournalError::Case::recoveryOnly);
    EXPECT_EQ(presses(), std::vector<std::string>{press(s.desktop)});
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), JournalError::Case::unsafeStorage) << "no request to retire";
    EXPECT_TRUE(parentHeld());
}

}  // namespace
