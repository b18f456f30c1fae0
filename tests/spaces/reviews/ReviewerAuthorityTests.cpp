#include <unistd.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/SimScenario.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

class ReviewerAuthorityTest : public VantoroTest {};

TEST_F(ReviewerAuthorityTest, AReviewActsUnderItsOwnStartEpochAndNoInput) {
    const auto authority = ReviewerAuthority::ofThisProcess(JournalError(JournalError::Case::unqualified));
    EXPECT_NE(authority.generation, 0u);
    EXPECT_EQ(authority.generation, VTNativeSpaceBridge::processEpoch(static_cast<int32_t>(::getpid())));
    EXPECT_EQ(authority.inputEpoch, 0u);
}

TEST_F(ReviewerAuthorityTest, AProcessWithoutAStartEpochHasNoAuthority) {
    const int32_t pid = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Reviewer"); });
    const auto alive = ReviewerAuthority::ofProcess(pid);
    ASSERT_TRUE(alive);
    EXPECT_EQ(*alive, (LocalSpaceAuthority{VTNativeSpaceBridge::processEpoch(pid), 0}));

    simulatedMac().transact([&](sim::SimState& state) { state.endProcess(pid); });
    EXPECT_FALSE(ReviewerAuthority::ofProcess(pid));
}

}  // namespace
