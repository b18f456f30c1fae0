#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using Case = NativeSpaceFailure::Case;

namespace {

TEST(NativeFullscreenCleanupDiagnosticTest, CutsStageAndDetail) {
    const NativeFullscreenCleanupDiagnostic diagnostic(std::string(70, 's'), std::string(200, 'd'));
    EXPECT_EQ(diagnostic.stage(), std::string(64, 's'));
    EXPECT_EQ(diagnostic.detail(), std::string(128, 'd'));
    EXPECT_EQ(std::string(diagnostic.what()), "Fullscreen cleanup held at " + std::string(64, 's') + ": " +
                                                  std::string(128, 'd') + ". No display or desktop effect was replayed.");
    EXPECT_EQ(std::string(NativeFullscreenCleanupDiagnostic("route", "").what()),
              "Fullscreen cleanup held at route: . No display or desktop effect was replayed.");
}

TEST(NativeFullscreenCleanupDiagnosticTest, AWrappedErrorIsDescribedByItsCaseAndPayload) {
    const auto detailOf = [](const std::exception& error) {
        return NativeFullscreenCleanupDiagnostic::wrapping("source-return-admission", error).detail();
    };
    EXPECT_EQ(detailOf(NativeSpaceFailure(Case::identityChanged)), "identityChanged");
    EXPECT_EQ(detailOf(NativeSpaceFailure::windowIdentity(3, 41, 800)), "windowIdentity(stage: 3, window: 41, pid: 800)");
    EXPECT_EQ(detailOf(NativeSpaceFailure::censusIdentity(2, std::nullopt, 7)), "censusIdentity(stage: 2, window: nil, pid: 7)");
    EXPECT_EQ(detailOf(NativeSpaceFailure::ax("AXRaise", -25204)), "ax(name: \"AXRaise\", code: -25204)");
    EXPECT_EQ(detailOf(NativeSpaceFailure::frameDispatchChanged(FrameBox{0, 0, 10, 20}, FrameBox{0.5, 0, 10, 20})),
              "frameDispatchChanged(expected: (0, 0, 10, 20), observed: (0.5, 0, 10, 20))");
    EXPECT_EQ(detailOf(JournalError(JournalError::Case::durability, "fileSync: Input/output error (errno 5)")), "durability")
        << "the case, not the step text of the logs";
    EXPECT_EQ(detailOf(std::runtime_error("plain")), "plain");
    EXPECT_EQ(detailOf(NativeSpaceFailure::censusEvidence(std::string(300, 'e'))).size(), 128u);
}

class NativeSpaceAdapterGateTest : public vantoro::testing::VantoroTest {
protected:
    void grantAccessibility(bool granted) {
        simulatedMac().transact([&](sim::SimState& state) { state.permissions.accessibility = granted; });
    }
};

TEST_F(NativeSpaceAdapterGateTest, AFreshAdapterHoldsNothing) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, home());
    EXPECT_EQ(adapter.policy(), NativeSpacePolicy::ownerQualification);
    EXPECT_EQ(adapter.censusReceiptDirectory(), home());
    EXPECT_TRUE(adapter.bindings().empty());
    EXPECT_FALSE(adapter.wroteBaselineCensus());
    EXPECT_EQ(adapter.excludedWindows(), 0);
    EXPECT_TRUE(adapter.actionableWindows().empty());
    EXPECT_TRUE(adapter.visibleActionableWindows().empty());
    EXPECT_FALSE(adapter.admissionRaw());
    EXPECT_FALSE(adapter.censusBindings());
    EXPECT_TRUE(adapter.censusClassified().empty());
    EXPECT_TRUE(adapter.censusClassifications().empty());
    EXPECT_TRUE(adapter.censusMinimized().empty());
    EXPECT_TRUE(adapter.censusUnresolved().empty());
    EXPECT_TRUE(adapter.censusHidden().empty());
    EXPECT_FALSE(adapter.lastMoveResult());
}

TEST_F(NativeSpaceAdapterGateTest, ADisabledAdapterRefusesEveryEffect) {
    grantAccessibility(true);
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    try {
        adapter.requireEffects();
        FAIL() << "the gate let an effect through";
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure, Case::disabled);
    }
}

TEST_F(NativeSpaceAdapterGateTest, TheGateFollowsTrustAndTheBridgeLive) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, std::nullopt);
    const auto gate = [&] {
        try {
            adapter.requireEffects();
            return std::string("open");
        } catch (const NativeSpaceFailure& failure) {
            return std::string(failure.what());
        }
    };
    const std::string unsupported = NativeSpaceFailure(Case::unsupported).what();
    EXPECT_EQ(gate(), unsupported) << "not trusted for accessibility";
    grantAccessibility(true);
    EXPECT_EQ(gate(), "open") << "trust granted, same adapter";
    grantAccessibility(false);
    EXPECT_EQ(gate(), unsupported);
    grantAccessibility(true);
    simulatedMac().transact([](sim::SimState& state) { state.privateFunctions.missing.insert("SLSSetWindowListWorkspace"); });
    vantoro::VTNativeSpaceBridge::reloadForTesting();
    EXPECT_EQ(gate(), unsupported) << "a private function is missing";
}

TEST_F(NativeSpaceAdapterGateTest, CompatibilityReadsTheTagOrIsUnsupported) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const auto state = simulatedMac().transact([](sim::SimState& s) {
        s.setSpaceCompatID(s.displays[0].spaces[1].id, 12);
        return s;
    });
    EXPECT_EQ(adapter.compatibility(state.displays[0].spaces[1].id), 12);
    EXPECT_EQ(adapter.currentSpace(1), state.displays[0].currentSpace);
    simulatedMac().transact([](sim::SimState& s) { s.privateFunctions.missing.insert("SLSSpaceGetCompatID"); });
    vantoro::VTNativeSpaceBridge::reloadForTesting();
    EXPECT_THROW(adapter.compatibility(state.displays[0].spaces[1].id), NativeSpaceFailure);
}

}  // namespace
