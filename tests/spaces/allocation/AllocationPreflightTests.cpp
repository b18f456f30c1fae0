#include <gtest/gtest.h>

#include "native/SpacesRuntime/allocation/NativeSpaceAllocationPreflight.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using testing::window;
namespace Preflight = NativeSpaceAllocationPreflight;

TEST(AllocationPreflightTest, OnlyWindowsAloneOnAnOrdinaryDesktopOfTheDisplayAreCounted) {
    Snapshot snapshot = testing::twoDisplays();
    snapshot.membership[window(43)] = {10, 11};  // shown on all desktops
    snapshot.membership[window(44)] = {12};      // on the fullscreen Space
    snapshot.membership[window(45)] = {20};      // on the other display
    snapshot.membership[window(46)] = {};
    const std::set<Window> actionable{window(41), window(42), window(43), window(44), window(45), window(46), window(47)};
    const auto groups = Preflight::windows(snapshot, actionable, 1);
    EXPECT_EQ(groups, (std::map<uint64_t, std::vector<Window>>{{10, {window(41)}}, {11, {window(42)}}}));
    // A window that is not actionable is not counted even when alone on a desktop.
    EXPECT_TRUE(Preflight::windows(snapshot, {window(43), window(44)}, 1).empty());
}

TEST(AllocationPreflightTest, FortyEightWindowsAreAdmittedAndFortyNineAreTooMany) {
    Snapshot snapshot{{Space{10, 1, true}, Space{11, 1, true}}, {}};
    std::set<Window> actionable;
    for (uint32_t id = 1; id <= 49; ++id) {
        snapshot.membership[window(id)] = {id % 2 == 0 ? 10u : 11u};
        actionable.insert(window(id));
    }
    try {
        Preflight::windows(snapshot, actionable, 1);
        FAIL() << "49 windows were admitted";
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::capacity);
    }
    actionable.erase(window(49));
    const auto groups = Preflight::windows(snapshot, actionable, 1);
    EXPECT_EQ(groups.at(10).size() + groups.at(11).size(), 48u);
}

// One desktop with three windows: the third needs a new desktop.
class CreateCapabilityTest : public testing::VantoroTest {
protected:
    Snapshot before{{Space{10, 1, true}}, {{window(41), {10}}, {window(42), {10}}, {window(43), {10}}}};
    std::set<Window> controlled{window(41), window(42), window(43)};
    Planner planner{before, {window(43)}, 1, Authority{1, 1, true}, controlled, 2};

    // Evidence of `of` measured on `host`, with a normal tag word for every window.
    static ProspectiveCreateEvidence evidence(const Snapshot& of, const std::set<Window>& windows,
                                              const NativeQualifiedStickyProvider::Host& host) {
        ProspectiveCreateEvidence e = testing::stickyEvidence();
        e.before = of;
        e.controlled = windows;
        e.qualification.osBuild = host.osBuild;
        e.qualification.nativeSourceSHA256 = host.nativeSourceSHA256;
        e.tags.clear();
        for (const auto& [w, spaces] : of.membership) e.tags.push_back({w, 0x1, 0x1});
        return e;
    }
    JournalError::Case refusal(const Preflight::ProspectiveCreateProvider& provider) const {
        return testing::journalErrorOf([&] { Preflight::requireCreateCapability(planner, before, controlled, provider); });
    }
};

TEST_F(CreateCapabilityTest, ACreateNeedsEvidenceOfThisDesktopMeasuredOnThisHost) {
    ASSERT_TRUE(planner.requiresCreateAtAdmission());
    const auto host = NativeQualifiedStickyProvider::currentHost();
    EXPECT_NO_THROW(Preflight::requireCreateCapability(
        planner, before, controlled, [&](const Snapshot& s, const std::set<Window>& c) { return evidence(s, c, host); }));

    EXPECT_EQ(refusal({}), JournalError::Case::unqualified);
    // Evidence consistent in itself but measured on another build or source.
    for (const auto& other : {NativeQualifiedStickyProvider::Host{"22G91", host.nativeSourceSHA256},
                              NativeQualifiedStickyProvider::Host{host.osBuild, std::string(64, 'a')}}) {
        EXPECT_EQ(refusal([&](const Snapshot& s, const std::set<Window>& c) { return evidence(s, c, other); }),
                  JournalError::Case::unqualified)
            << other.osBuild;
    }
    Snapshot elsewhere = before;
    elsewhere.membership[window(43)] = {11};
    EXPECT_EQ(refusal([&](const Snapshot&, const std::set<Window>& c) { return evidence(elsewhere, c, host); }),
              JournalError::Case::invalidProof);
    EXPECT_EQ(refusal([&](const Snapshot& s, const std::set<Window>&) { return evidence(s, {window(41)}, host); }),
              JournalError::Case::invalidProof);
}

TEST_F(CreateCapabilityTest, APlanThatCreatesNothingNeedsNoEvidence) {
    const Snapshot roomy{{Space{10, 1, true}, Space{11, 1, true}}, before.membership};
    const Planner existing(roomy, {window(43)}, 1, Authority{1, 1, true}, controlled, 2);
    ASSERT_FALSE(existing.requiresCreateAtAdmission());
    EXPECT_NO_THROW(Preflight::requireCreateCapability(existing, roomy, controlled, {}));
}

}  // namespace
}  // namespace vantoro
