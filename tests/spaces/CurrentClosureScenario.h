#pragma once

#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {

// A run on the simulated Mac that resized two windows' worth of frames of one
// app's window on desktop 10 (current), beside another window of the same app
// and a window of a second app. Tests close the window or end its process.
class CurrentClosureScenario : public SpacesRootTest {
protected:
    static constexpr const char* kFrame = "7C2E80F6-91A3-45B7-A0D8-F36475081920";
    static constexpr const char* kSecondFrame = "8D3F9107-A2B4-46C8-B1E9-047586192A31";
    static constexpr uint64_t kDesktop = 10;

    void SetUp() override {
        SpacesRootTest::SetUp();
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.accessibility = true;
            state.nextSpaceId = kDesktop;
            state.addSpace(kPhysical, sim::SpaceType::ordinary);
            state.setCurrentSpace(kPhysical, kDesktop);
            owner_ = SimScenario::addApp(state, "alpha");
            closing_ = SimScenario::addWindow(state, owner_, {kDesktop});
            staying_ = SimScenario::addWindow(state, owner_, {kDesktop}, {300, 200, 600, 400});
            SimScenario::addWindow(state, SimScenario::addApp(state, "beta"), {kDesktop}, {50, 60, 500, 400});
        });
        Ledger ledger = ledgerOf({});
        ledger.frames = std::vector<FrameIntent>{frameIntent(kFrame, ownerWindow(closing_), IntentPhase::confirmed),
                                                 frameIntent(kSecondFrame, ownerWindow(closing_), IntentPhase::confirmed)};
        ledgerBytes_ = ledger.encode();
        run_ = runWith(ledger);
    }

    Window ownerWindow(uint32_t number) const { return Window{number, owner_, VTNativeSpaceBridge::processEpoch(owner_)}; }
    void endOwner() const {
        simulatedMac().transact([&](sim::SimState& state) { state.endProcess(owner_); });
    }
    bool receiptExists(const char* anchor = kFrame) const {
        return std::filesystem::exists(NativeCurrentClosureReview::receiptPath(run_, uuid(anchor)));
    }

    int32_t owner_ = 0;
    uint32_t closing_ = 0;
    uint32_t staying_ = 0;
    std::string ledgerBytes_;
    std::filesystem::path run_;
};

}  // namespace vantoro::testing
