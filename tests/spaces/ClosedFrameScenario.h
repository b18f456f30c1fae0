#pragma once

#include <algorithm>
#include <string>

#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/sim/FinderDesktop.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {

// A run on the simulated Mac whose journal holds a confirmed frame intent of a
// Finder window on desktop 10 (current on the built-in display, beside a
// second Finder window) and an unproven frame write of another window that an
// original-frame receipt settled. The Finder window is open until a test
// closes it.
class ClosedFrameScenario : public SpacesRootTest {
protected:
    static constexpr const char* kOwnerFrame = "3A1F6C2E-8B4D-4E7A-9C15-0D2B6E8F4A71";
    static constexpr const char* kClosedFrame = "6B2E9D41-7C3A-4F58-8E16-2A4C6E8B0D93";
    static constexpr uint64_t kDesktop = 10;

    void SetUp() override {
        SpacesRootTest::SetUp();
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.accessibility = true;
            state.nextSpaceId = kDesktop;
            state.addSpace(kPhysical, sim::SpaceType::ordinary);
            state.setCurrentSpace(kPhysical, kDesktop);
            finder_ = std::find_if(state.apps.begin(), state.apps.end(), sim::FinderDesktop::isFinder)->pid;
            closing_ = SimScenario::addWindow(state, finder_, {kDesktop});
            open_ = SimScenario::addWindow(state, finder_, {kDesktop}, {300, 200, 600, 400});
        });
        ledger_ = ledgerOf({});
        ledger_.frames = std::vector<FrameIntent>{frameIntent(kOwnerFrame, window(61, 800), IntentPhase::effectUnknown),
                                                  frameIntent(kClosedFrame, finderWindow(closing_), IntentPhase::confirmed)};
        ledgerBytes_ = ledger_.encode();
        run_ = runWith(ledger_);
        writeReceipt(run_ / NativeOriginalFrameReview::kReceiptName,
                     originalFrameReceipt(run_, ledgerBytes_, ledger_.frames->front()).toJson());
    }

    Window finderWindow(uint32_t number) const { return Window{number, finder_, VTNativeSpaceBridge::processEpoch(finder_)}; }
    const FrameIntent& closedFrame() const { return ledger_.frames->back(); }
    void closeFinderWindow() {
        simulatedMac().transact([&](sim::SimState& state) { state.closeWindow(closing_); });
    }
    // Answers the Finder's "AXWindows" with `elements` (window numbers, or
    // {"node": name} for its other elements).
    void listFinderElements(nlohmann::json elements) {
        simulatedMac().transact([&](sim::SimState& state) {
            state.setAccessibility(
                sim::AppAccessibility{finder_, 0, {}, {{0, "AXWindows", 0, std::move(elements), ""}}, {}, "", {}});
        });
    }

    int32_t finder_ = 0;
    uint32_t closing_ = 0;
    uint32_t open_ = 0;
    Ledger ledger_;
    std::string ledgerBytes_;
    std::filesystem::path run_;
};

}  // namespace vantoro::testing
