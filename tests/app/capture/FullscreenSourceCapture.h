#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/capture/CaptureStartRequests.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {

// The capture start on the private display with the app Player in full
// screen on its own Space S of display 1, in front. A test whose stop is to
// end clean says so (expectHeldStop).
class FullscreenSourceCapture : public CaptureStartTest {
protected:
    void SetUp() override {
        CaptureStartTest::SetUp();
        s = simulatedMac().transact([](sim::SimState& state) { return FullscreenSourceScenario::build(state); });
        expectHeldStop = true;
    }
    std::filesystem::path run() { return capture().ownedDisplayForTesting().value().session->directory(); }
    // The stop's held error text, empty when it completed.
    std::string stop() {
        runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
        try {
            if (const auto failure = capture().lastStopFailure()) std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    std::vector<FullscreenNavigationRecord> records() {
        return FullscreenNavigationJournal(run(), FullscreenNavigationJournal::kNavigationFile).ledger().records;
    }

    FullscreenSourceScenario s;
};

}  // namespace vantoro::testing
