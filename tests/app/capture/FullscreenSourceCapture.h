#pragma once

#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"

namespace vantoro::testing {

// The capture start on the private display with the app Player in full
// screen on its own Space S of display 1, in front. Its stop keeps the
// private display held for the fullscreen teardown, which this build does
// not have, unless a test takes the fullscreen original state away.
class FullscreenSourceCapture : public CaptureStartTest {
protected:
    inline static const nlohmann::json kPrivate = {{"width", 1280}, {"height", 720}, {"scale", 2}, {"virtual", true}};

    void SetUp() override {
        CaptureStartTest::SetUp();
        s = simulatedMac().transact([](sim::SimState& state) { return FullscreenSourceScenario::build(state); });
        expectHeldStop = true;
    }
    std::filesystem::path run() { return capture().ownedDisplaySession()->directory(); }
    std::vector<FullscreenNavigationRecord> records() {
        return FullscreenNavigationJournal(run(), FullscreenNavigationJournal::kNavigationFile).ledger().records;
    }

    FullscreenSourceScenario s;
};

}  // namespace vantoro::testing
