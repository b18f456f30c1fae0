#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/fullscreen/PendingFullscreenReturn.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/Directories.h"
#include "tests/spaces/fullscreen/MirroredFullscreenScenario.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using Renewal = PendingFullscreenReturn::Renewal;

// The source S preserved on the private display V under generation 1 and
// input epoch 7; the stop kept its way back, made under that authority.
class PendingFullscreenReturnTest : public MirroredFullscreenTest {
protected:
    void SetUp() override {
        MirroredFullscreenTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        session = std::make_shared<NativeSpacesSession>(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
        const auto made = [] { return kMade; };
        token = runTask(session->preserveFullscreenSource(s.source(), kPhysical, surface, surface, 0, made, nullptr));
        const auto captured = session->captureFullscreenReturn(token, made);
        ASSERT_TRUE(captured);
        plan = *captured;
    }

    // The kept return of `kept`, made under the authority of the preservation.
    PendingFullscreenReturn pending(const NativeFullscreenReturnPlan& kept) const {
        return PendingFullscreenReturn{session, kept, kPhysical, {kMade.generation, kMade.inputEpoch}};
    }
    // A plan whose navigation the run does not show confirmed: the session
    // cannot prove that dropping it leaves the desktop as it was.
    NativeFullscreenReturnPlan undiscardable() const {
        NativeFullscreenNavigationToken unknown = token;
        unknown.id = platform::Uuid::random();
        NativeFullscreenReturnPlan kept = plan;
        kept.basis = unknown;
        return kept;
    }

    static constexpr Authority kMade{1, 7, true};
    std::shared_ptr<NativeSpacesSession> session;
    NativeFullscreenNavigationToken token;
    NativeFullscreenReturnPlan plan;
};

// Only local input since the plan was made, with a return the session can
// discard, lets it be dropped; every other return that cannot be renewed
// waits for a review, and a renewal that fails changes nothing.
TEST_F(PendingFullscreenReturnTest, AReturnIsDroppableOnlyOnOwnerInputWhenTheSessionCanDiscardIt) {
    ASSERT_TRUE(session->canDiscardFullscreenReturn(plan));
    ASSERT_FALSE(session->canDiscardFullscreenReturn(undiscardable()));
    struct Row {
        const char* name;
        bool discardable;
        LocalSpaceAuthority now;
        // The authority's reads during the renewal, the last one repeated.
        std::vector<Authority> reads;
        Renewal expected;
    };
    const Row rows[] = {
        {"owner input, a return the session cannot discard", false, {1, 8}, {{1, 8, true}}, Renewal::needsReview},
        // A later generation alone would renew the plan; one that moves
        // again during the renewal leaves it unrenewed.
        {"no owner input, a discardable return not renewed", true, {2, 7}, {{2, 7, true}, {3, 7, true}}, Renewal::needsReview},
        {"owner input, a discardable return", true, {1, 8}, {{1, 8, true}}, Renewal::droppable},
        {"no owner input, a discardable return renewed", true, {2, 7}, {{2, 7, true}}, Renewal::ready},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NativeFullscreenReturnPlan kept = row.discardable ? plan : undiscardable();
        PendingFullscreenReturn renewed = pending(kept);
        size_t read = 0;
        const auto authority = [&] { return row.reads.at(std::min(read++, row.reads.size() - 1)); };
        EXPECT_EQ(renewed.renew(row.now, authority), row.expected);
        if (row.expected == Renewal::ready) {
            EXPECT_EQ(renewed.local, row.now);
            EXPECT_EQ(renewed.plan.local, row.now);
            continue;
        }
        EXPECT_EQ(renewed.plan, kept);
        EXPECT_EQ(renewed.local, (LocalSpaceAuthority{kMade.generation, kMade.inputEpoch}));
    }
}

}  // namespace
}  // namespace vantoro::testing
