#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retirements/TeardownHold.h"
#include "native/SpacesRuntime/retiring/PinnedFullscreenReviewSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/tasks/PauseEndHooks.h"
#include "tests/spaces/PinnedRunFixture.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Pinned = PinnedFullscreenReviewSteps;
using Case = JournalError::Case;
using PinnedReview = PinnedIncidents::Review;

class PinnedFullscreenReviewStepsTest : public PinnedRunTest {
protected:
    Pinned::Inspection inspect(const PinnedFullscreenReview& pinned, const std::filesystem::path& run) {
        return Pinned::Inspection::fromJson(nlohmann::json::parse(runTask(Pinned::inspect(pinned, run, physicalUUID()))));
    }
    void review(const PinnedFullscreenReview& pinned, const std::filesystem::path& run, const Pinned::Inspection& pins,
                const std::string& manifest) {
        runTask(Pinned::review(pinned, run, physicalUUID(), pins.pinsSHA256, pins.observationSHA256, ReceiptFiles::hash(manifest),
                              manifest));
    }
    // The error of `action`, which must leave no receipt of `pinned` behind.
    Case refusalOf(const PinnedFullscreenReview& pinned, const std::filesystem::path& run, const std::function<void()>& action) {
        const Case refusal = journalErrorOf(action);
        EXPECT_FALSE(std::filesystem::exists(run / pinned.receiptName()));
        return refusal;
    }
    nlohmann::json receiptOf(const PinnedFullscreenReview& pinned, const std::filesystem::path& run) const {
        return nlohmann::json::parse(readAll(run / pinned.receiptName()));
    }
    // The next pause of the review runs `change` on the simulated Mac.
    void atNextPause(std::function<void(sim::SimState&)> change) {
        hook_ = platform::PauseEndHooks::add([this, change] {
            simulatedMac().transact(change);
            platform::PauseEndHooks::remove(hook_);
        });
    }

private:
    uint64_t hook_ = 0;
};

TEST_F(PinnedFullscreenReviewStepsTest, TheNormalizationReviewRetiresTheHeldTeardownOfAKilledOwner) {
    const auto& pinned = NativeFullscreenNormalizationReview::review();
    const auto run = generate(Held::normalizeUnknown, true);
    EXPECT_FALSE(pinned.admitsRun(run.filename().string())) << "this build admits no run";
    EXPECT_EQ(refusalOf(pinned, run, [&] { inspect(pinned, run); }), Case::invalidProof);
    admit(run, PinnedReview::normalization);
    EXPECT_TRUE(pinned.admitsRun(run.filename().string()));
    EXPECT_TRUE(TeardownHold::holds(run));

    const auto pins = inspect(pinned, run);
    EXPECT_EQ(pins.minimumReader, 106);
    EXPECT_FALSE(pins.foreground.has_value());
    EXPECT_EQ(pins.preparation, recordOf(run));
    EXPECT_EQ(pins.observationSHA256, NativeOwnedDisplayObservedRetirement::observationHash(pins.observation));

    const std::string built = useReaderBundle("<integer>108</integer>");
    EXPECT_EQ(refusalOf(pinned, run, [&] { review(pinned, run, pins, built); }), Case::invalidProof) << "reader 108";
    EXPECT_EQ(refusalOf(pinned, run, [&] { review(pinned, run, pins, useReaderBundle("<string>106</string>")); }),
              Case::invalidProof)
        << "the reader version as a string";
    const std::string manifest = useReaderBundle("<integer>106</integer>");
    review(pinned, run, pins, manifest);
    const auto receipt = receiptOf(pinned, run);
    EXPECT_EQ(receipt.size(), 15u);
    EXPECT_FALSE(receipt.contains("foreground"));
    EXPECT_EQ(receipt.at("minimumReader"), 106);
    EXPECT_EQ(receipt.at("historicalOutcome"), "normalize-unknown-held-unverified-preserved");
    EXPECT_EQ(receipt.at("reviewerPID"), ::getpid());
    EXPECT_TRUE(pinned.completed(run));

    EXPECT_FALSE(TeardownHold::holds(run));
    DurableJournal journal(run, JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_EQ(journalErrorOf([&] { journal.cancelUnarmedOwnedDisplay(recordOf(run).binding.id); }), Case::recoveryOnly);
    const std::string written = readAll(run / pinned.receiptName());
    EXPECT_EQ(journalErrorOf([&] { review(pinned, run, pins, manifest); }), Case::invalidProof) << "already reviewed";
    EXPECT_EQ(readAll(run / pinned.receiptName()), written);
}

TEST_F(PinnedFullscreenReviewStepsTest, TheSourceEndedReviewWantsTheSourceOnADesktopAndOneAppInFront) {
    const auto& pinned = NativeFullscreenSourceEndedRetirementReview::review();
    const auto run = generate(Held::normalizeUnknown, true);
    admit(run, PinnedReview::sourceEnded);
    const std::string manifest = useReaderBundle("<integer>108</integer>");
    EXPECT_EQ(refusalOf(pinned, run, [&] { inspect(pinned, run); }), Case::invalidProof) << "the source's Space is still there";

    endFullscreen();
    const auto pins = inspect(pinned, run);
    EXPECT_EQ(pins.minimumReader, 108);
    ASSERT_TRUE(pins.foreground.has_value());
    EXPECT_EQ(pins.foreground->pid, player());

    int32_t other = 0;
    simulatedMac().transact([&](sim::SimState& state) { other = SimScenario::addApp(state, "Other"); });
    atNextPause([other](sim::SimState& state) { state.activateApp(other); });
    EXPECT_EQ(refusalOf(pinned, run, [&] { review(pinned, run, pins, manifest); }), Case::invalidProof)
        << "another app came to the front between two samples";

    review(pinned, run, pins, manifest);
    const auto receipt = receiptOf(pinned, run);
    EXPECT_EQ(receipt.size(), 16u);
    EXPECT_EQ(receipt.at("foreground").at("pid"), other);
    EXPECT_EQ(receipt.at("disposition"), "observed-source-ended-holder-and-surface-absent-authority-retired");
    EXPECT_TRUE(pinned.completed(run));
    EXPECT_FALSE(TeardownHold::holds(run));
}

TEST_F(PinnedFullscreenReviewStepsTest, TheSplitReviewHoldsOnlyWhileTheRunStaysAsPinned) {
    const auto& pinned = NativeFullscreenSplitRetirementReview::review();
    const auto run = generate(Held::splitUnknown, false);
    admit(run, PinnedReview::split);
    const std::string manifest = useReaderBundle("<integer>107</integer>");
    const auto pins = inspect(pinned, run);
    EXPECT_EQ(pins.minimumReader, 107);
    review(pinned, run, pins, manifest);
    EXPECT_EQ(receiptOf(pinned, run).at("historicalOutcome"), "normalize-confirmed-split-unknown-held-unverified-preserved");
    EXPECT_TRUE(pinned.completed(run));
    EXPECT_FALSE(TeardownHold::holds(run));

    const std::string written = readAll(run / pinned.receiptName());
    const struct {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
    } tampered[] = {
        {"outcome texts swapped", [](nlohmann::json& r) { std::swap(r["disposition"], r["historicalOutcome"]); }},
        {"reader 108", [](nlohmann::json& r) { r["minimumReader"] = 108; }},
        {"a seventeenth key", [](nlohmann::json& r) { r["note"] = "x"; }},
        {"reads 2.5 s apart", [](nlohmann::json& r) { r["reads"][1]["uptime"] = r["reads"][0]["uptime"].get<double>() + 2.5; }},
        {"a foreground on another Space", [](nlohmann::json& r) { r["foreground"]["space"] = 1; }},
        {"another Mac", [](nlohmann::json& r) { r["hostUUID"] = "00000000-0000-4000-8000-000000000001"; }},
    };
    for (const auto& change : tampered) {
        auto receipt = nlohmann::json::parse(written);
        change.edit(receipt);
        std::filesystem::remove(run / pinned.receiptName());
        writeFile(run / pinned.receiptName(), receipt.dump());
        EXPECT_EQ(journalErrorOf([&] { pinned.completed(run); }), Case::invalidProof) << change.what;
    }
    std::filesystem::remove(run / pinned.receiptName());
    writeFile(run / pinned.receiptName(), written);
    EXPECT_TRUE(pinned.completed(run));

    writeNavigation(run, FullscreenNavigationJournal::kReturnFile, {});
    EXPECT_EQ(journalErrorOf([&] { pinned.completed(run); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { TeardownHold::holds(run); }), Case::unresolved) << "the hold check fails, never answers";
}

TEST_F(PinnedFullscreenReviewStepsTest, ARefusedReviewWritesNothingAndCanBeRunAgain) {
    const auto& pinned = NativeFullscreenSplitRetirementReview::review();
    const auto run = generate(Held::splitUnknown, false);
    admit(run, PinnedReview::split);
    const auto pins = inspect(pinned, run);
    const std::string manifest = useReaderBundle("<string>107</string>");
    EXPECT_EQ(refusalOf(pinned, run, [&] { review(pinned, run, pins, manifest); }), Case::invalidProof)
        << "the reader as a string";

    useReaderBundle("<integer>107</integer>");
    atNextPause([](sim::SimState& state) {
        SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate,
                              {{{"command", "postInputEvent"}, {"type", 10}, {"pid", ::getpid()}}});
    });
    EXPECT_EQ(refusalOf(pinned, run, [&] { review(pinned, run, pins, manifest); }), Case::invalidProof) << "a key in the pause";

    simulatedMac().transact([](sim::SimState& state) { state.latency["windowList"] = 1.4; });
    EXPECT_EQ(refusalOf(pinned, run, [&] { review(pinned, run, pins, manifest); }), Case::invalidProof) << "reads 2.8 s apart";
    simulatedMac().transact([](sim::SimState& state) { state.latency.erase("windowList"); });

    review(pinned, run, pins, manifest);
    EXPECT_TRUE(pinned.completed(run));
}

TEST_F(PinnedFullscreenReviewStepsTest, TheWriterLockAdmitsOnlyAPinnedRunByItsOwnReview) {
    const auto& split = NativeFullscreenSplitRetirementReview::review();
    const auto run = generate(Held::splitUnknown, false);
    // The same files in another run: a run the table does not name.
    const auto outside = NativeSpaceStorage::newRun();
    for (const char* name :
         {DurableJournal::kFileName, FullscreenNavigationJournal::kNavigationFile, NativeFullscreenTeardownJournal::kFileName}) {
        std::filesystem::copy_file(run / name, outside / name);
    }
    admit(run, PinnedReview::split);
    const std::string teardownPin = ReceiptFiles::hash(readAll(run / NativeFullscreenTeardownJournal::kFileName));
    EXPECT_NO_THROW(split.requireOriginal(run, teardownPin));

    std::string upper = teardownPin;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const struct {
        const char* what;
        std::function<void()> action;
    } refusals[] = {
        {"a run outside the table", [&] { split.requireOriginal(outside, teardownPin); }},
        {"the digest in upper case", [&] { split.requireOriginal(run, upper); }},
        {"another review's table", [&] { NativeFullscreenNormalizationReview::review().requireOriginal(run, teardownPin); }},
    };
    for (const auto& refusal : refusals) EXPECT_EQ(journalErrorOf(refusal.action), Case::invalidProof) << refusal.what;
    std::filesystem::remove_all(outside);

    const WriterLockReviewPin splitPin{WriterLockReviewPin::Kind::reviewingSplit, teardownPin};
    {
        SpaceWriterLock lock;
        lock.acquire(run, true, splitPin);
        EXPECT_TRUE(lock.held()) << "the held run is admitted by its review's pinned check";
    }
    EXPECT_FALSE(newRunMayTakeWriterLock()) << "and holds every other writer";
    admit(run, PinnedReview::sourceEnded);
    EXPECT_EQ(journalErrorOf([&] {
                  SpaceWriterLock lock;
                  lock.acquire(run, true, splitPin);
              }),
              Case::invalidProof)
        << "the writer lock for a run outside the split review's table";

    admit(run, PinnedReview::normalization);
    EXPECT_EQ(journalErrorOf([&] { NativeFullscreenNormalizationReview::review().context(run); }), Case::invalidProof)
        << "a split left unknown is not the normalization review's state";
    admit(run, PinnedReview::split);
    writeFile(run / "desktop-restore-visits.json", "{}");
    EXPECT_EQ(journalErrorOf([&] { split.requireOriginal(run, teardownPin); }), Case::unresolved) << "a stray file";
}

}  // namespace
