#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stream/CaptureStream.h"
#include "native/App/capture/stream/CaptureStreamSlot.h"
#include "platform/files/Directories.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/tasks/Clock.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// The capture start on the simulated Mac's one display, on the virtual
// clock. The start mutes the Mac through the capture's own local audio guard,
// a real child of the built application; the guard marks its waits for the
// child on the clock, so no budget runs out while the child is under way.
class CaptureStartTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        // A Mac that has run anything has its Application Support folder.
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        // The owner has allowed screen recording unless a test says otherwise.
        simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = true; });
        capture_ = std::make_unique<CaptureController>();
        capture_->callbacks.failure = [this](const std::string& text) { failures.push_back(text); };
    }

    void TearDown() override {
        // Whatever the test left running ends, and the Mac gets its sound back.
        runTask(capture_->stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
        if (const auto failure = capture_->lastStopFailure(); failure && !expectHeldStop) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "the stop held: " << error.what();
            }
        }
        EXPECT_EQ(mute(), 0u);
        capture_.reset();
        VantoroTest::TearDown();
    }

    CaptureController& capture() { return *capture_; }
    // The periodic window-layout check of the running stream, if one runs.
    bool layoutCheckRunning() const {
        const auto running = capture_->streamSlotForTesting().running();
        return running && running->monitors().layoutCheckRunning();
    }
    uint32_t mute() const {
        const auto mac = simulatedMac().read();
        return mac.audio.device(mac.audio.defaultOutput)->mute;
    }
    // Lets `duration` of the clock's time pass with the event loop running.
    static void pauseFor(std::chrono::milliseconds duration) { runTask(platform::Clock::current().pause(duration)); }
    void addFaults(const nlohmann::json& rules) {
        simulatedMac().transact([&rules](sim::SimState& state) {
            for (const auto& rule : rules) state.addFault(rule.get<sim::FaultRule>());
        });
    }
    // The start's error text, empty when it streamed.
    std::string startError(nlohmann::json request, bool yieldToLocalInput = false) {
        try {
            runTask(capture().start(std::move(request), {}, {}, std::nullopt, yieldToLocalInput));
        } catch (const platform::CancellationError&) {
            return "cancelled";
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    std::vector<std::string> failures;
    // The test leaves a cleanup held on purpose.
    bool expectHeldStop = false;

private:
    std::unique_ptr<CaptureController> capture_;
};

}  // namespace vantoro::testing
