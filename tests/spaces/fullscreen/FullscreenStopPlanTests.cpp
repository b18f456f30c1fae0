#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/fullscreen/FullscreenNavigationOperation.h"
#include "native/SpacesRuntime/fullscreen/FullscreenStopPlan.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "tests/spaces/RunFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Phase = FullscreenNavigationRecord::Phase;

NativeFullscreenNavigationToken tokenOf(const FullscreenNavigationRecord& record) {
    return NativeFullscreenNavigationToken{fullscreenSource(), record.id, record.inputEpoch, record.adaptationOrdinal,
                                           kPhysical,          kVirtual,  kVirtual,          record.generation};
}

TEST(FullscreenStopPlanTest, AReturnIsDiscardedOnlyForItsOwnConfirmedRecordAndNothingElsePending) {
    const FullscreenNavigationRecord confirmed = navigationRecord(Phase::confirmed, 1);
    const auto token = tokenOf(confirmed);
    FullscreenNavigationRecord laterGeneration = confirmed;
    laterGeneration.generation = 5;
    laterGeneration.inputEpoch = 9;
    FullscreenNavigationRecord otherWindow = confirmed;
    otherWindow.window.processEpoch += 1;
    FullscreenNavigationRecord otherPhysical = confirmed;
    otherPhysical.physical = 2;
    FullscreenNavigationRecord pending = navigationRecord(Phase::unknown, 1);
    pending.adaptationOrdinal = 1;

    struct Case {
        const char* name;
        std::vector<FullscreenNavigationRecord> records;
        std::vector<FullscreenNavigationRecord> returned;
        bool discard;
    };
    const std::vector<Case> cases = {
        {"its confirmed record", {confirmed}, {}, true},
        {"a generation and epoch of their own", {laterGeneration}, {}, true},
        {"no record", {}, {}, false},
        {"a return journaled, even confirmed", {confirmed}, {navigationRecord(Phase::confirmed, 3)}, false},
        {"another ordinal still unknown", {confirmed, pending}, {}, false},
        {"another process start", {otherWindow}, {}, false},
        {"another physical display", {otherPhysical}, {}, false},
        {"another record id", {navigationRecord(Phase::confirmed, 1)}, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FullscreenStopPlan::canDiscard(token, c.records, c.returned), c.discard) << c.name;
    }
}

// Display 1 alone online after the private display 9 is gone, showing its
// desktop 10 with the source's fullscreen Space 12 beside it.
NativeMirrorRouteReadback unmirrored() {
    NativeMirrorRouteObservation seen;
    seen.spaces = {Space{10, kPhysical, true}, Space{12, kPhysical, false}};
    seen.online = {kPhysical};
    seen.mirrors = {{kPhysical, 0}};
    seen.current = {{kPhysical, 10}};
    return NativeMirrorRouteReadback{kPhysical, 0, kPhysical, seen, seen};
}

TEST(FullscreenStopPlanTest, AnUnmirroredRouteIsAdmittedOnlyWithThePrivateDisplayGoneAndTheSourceOnThePhysicalOne) {
    const auto admit = [](const NativeMirrorRouteReadback& readback) {
        FullscreenNavigationOperation::admitUnmirrored(readback, kPhysical, kVirtual, fullscreenSource());
    };
    EXPECT_NO_THROW(admit(unmirrored()));

    using Edit = std::function<void(NativeMirrorRouteReadback&)>;
    const std::vector<std::pair<const char*, Edit>> refusals = {
        {"the old private display still online",
         [](auto& r) {
             for (auto* seen : {&r.first, &r.second}) {
                 seen->online.insert(kVirtual);
                 seen->mirrors[kVirtual] = 0;
                 seen->current[kVirtual] = 10;
             }
         }},
        {"the two readings list the Spaces in another order", [](auto& r) { std::swap(r.second.spaces[0], r.second.spaces[1]); }},
        {"the readback still names a private display", [](auto& r) { r.virtualDisplay = kVirtual; }},
        {"the physical display mirrors another", [](auto& r) { r.first.mirrors[kPhysical] = r.second.mirrors[kPhysical] = 4; }},
        {"the source Space only as an ordinary desktop",
         [](auto& r) { r.first.spaces[1].ordinary = r.second.spaces[1].ordinary = true; }},
        {"the source Space on another display",
         [](auto& r) {
             for (auto* seen : {&r.first, &r.second}) {
                 seen->online.insert(3);
                 seen->mirrors[3] = 0;
                 seen->current[3] = 12;
                 seen->spaces[1].display = 3;
             }
         }},
        {"no current Space", [](auto& r) { r.first.current[kPhysical] = r.second.current[kPhysical] = 0; }},
    };
    for (const auto& [name, edit] : refusals) {
        auto readback = unmirrored();
        edit(readback);
        try {
            admit(readback);
            ADD_FAILURE() << name << " was admitted";
        } catch (const NativeSpaceFailure& failure) {
            EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::identityChanged) << name;
        }
    }
    EXPECT_THROW(FullscreenNavigationOperation::admitUnmirrored(unmirrored(), kPhysical, kPhysical, fullscreenSource()),
                 NativeSpaceFailure);
}

}  // namespace
