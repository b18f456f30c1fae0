#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/recovery/NativeCaptureConnectionFailure.h"
#include "native/SpacesRuntime/recovery/NativeCaptureConnectionPolicy.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Policy = NativeCaptureConnectionPolicy;

const std::string kHeld =
    "Display adaptation is held for local desktop recovery review. Current desktop streaming may be used without "
    "adaptation; retained effects will not be replayed.";

// A run under the Spaces root whose move ended with unknown effect.
std::filesystem::path recoverableRun() {
    const auto run = NativeSpaceStorage::newRun();
    DurableJournal journal(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot before{{Space{10, 1, true}, Space{11, 1, true}}, {{window(41), {10}}}};
    journal.markUnknown(journal.prepare(Command::move(window(41), 10, 11), before, Authority{1, 1, true}));
    return run;
}

std::string heldSentence(const std::function<void()>& check) {
    try {
        check();
    } catch (const NativeCaptureConnectionFailure& failure) {
        EXPECT_EQ(failure, NativeCaptureConnectionFailure(NativeCaptureConnectionFailure::Case::recoveryHeld));
        return failure.what();
    }
    return "passed";
}

class NativeCaptureConnectionPolicyTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(RunPaths::rootLocation().parent_path());
    }
};

TEST_F(NativeCaptureConnectionPolicyTest, NoRunAtAllPassesBothForms) {
    EXPECT_NO_THROW(Policy::requireDisplayAdaptationReady(true));
    EXPECT_NO_THROW(Policy::requireDisplayAdaptationReady(std::vector<std::filesystem::path>{}));
}

TEST_F(NativeCaptureConnectionPolicyTest, ARecoverableRunHoldsAdaptationUnlessItIsTheCallersOwn) {
    const auto held = recoverableRun();
    EXPECT_EQ(heldSentence([] { Policy::requireDisplayAdaptationReady(true); }), kHeld);
    const auto ownByAnotherPath = RunPaths::root() / ".." / RunPaths::kRootName / held.filename() / "";
    EXPECT_EQ(
        heldSentence([&] { Policy::requireDisplayAdaptationReady({std::filesystem::path("/elsewhere") / held.filename()}); }),
        "passed")
        << "runs are told apart by their directory name";
    EXPECT_EQ(heldSentence([&] { Policy::requireDisplayAdaptationReady({ownByAnotherPath}); }), "passed");

    const auto other = recoverableRun();
    EXPECT_EQ(heldSentence([&] { Policy::requireDisplayAdaptationReady({held}); }), kHeld);
    EXPECT_EQ(Policy::excludingOwnRuns({other, held, other}, {held}), (std::vector<std::filesystem::path>{other, other}));

    ::chmod(RunPaths::root().c_str(), 0755);
    EXPECT_NO_THROW(Policy::requireDisplayAdaptationReady(false)) << "no virtual display: the disk is not read";
    EXPECT_EQ(journalErrorOf([] { Policy::requireDisplayAdaptationReady(true); }), JournalError::Case::unsafeStorage);
    EXPECT_EQ(journalErrorOf([&] {
                  Policy::requireDisplayAdaptationReady({held, other});
              }),
              JournalError::Case::unsafeStorage)
        << "an unreadable root blocks even the caller's own runs";
}

}  // namespace
