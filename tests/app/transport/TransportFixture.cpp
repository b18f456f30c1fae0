#include "tests/app/transport/TransportFixture.h"
#include "tests/support/WaitUntil.h"

#include <thread>

#include <QCoreApplication>

#include "native/App/transport/TransportEvents.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/tasks/MainQueue.h"

namespace vantoro::testing {

void TransportTest::SetUp() {
    VantoroTest::SetUp();
    useBundleVersion("0.1.119");
    transport_ = std::make_unique<Transport>();
    transport_->setEventHandler([this](const nlohmann::json& event) {
        events.push_back(event);
        if (stopOnExit && event.value("event", "") == TransportEvents::exit) transport_->stop();
    });
    transport_->setExitCauseHandler([this](const std::string& cause) {
        std::lock_guard lock(causesLock_);
        causes_.push_back(cause);
    });
}

void TransportTest::TearDown() {
    transport_.reset();
    settle();
    VantoroTest::TearDown();
}

void TransportTest::useBundleVersion(std::optional<std::string> shortVersion) {
    static int bundles = 0;
    helper_ = std::make_unique<HelperDouble>(home() / ("bundle-" + std::to_string(++bundles)) / "Vantoro.app",
                                             std::move(shortVersion));
    setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());
}

bool TransportTest::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return testing::waitUntil(done, limit);
}

bool TransportTest::waitOutsideEventLoop(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

::testing::AssertionResult TransportTest::awaitReadByHelper() {
    static int markers = 0;
    const nlohmann::json marker{{"type", "read-marker"}, {"marker", ++markers}};
    const std::string text = marker.dump();
    transport().frame({text.begin(), text.end()}, TransportRecord::appMessage, 0);
    const auto markerRead = [&] {
        const auto messages = helper().messages(1, TransportRecord::appMessage);
        return !messages.empty() && messages.back() == marker;
    };
    waitOutsideEventLoop([&] { return markerRead() || !causes().empty(); });
    if (markerRead()) return ::testing::AssertionSuccess();
    if (const auto reported = causes(); !reported.empty()) {
        return ::testing::AssertionFailure() << "the transport reported " << ::testing::PrintToString(reported);
    }
    return ::testing::AssertionFailure() << "the helper did not read the marker in time";
}

// A marker queued behind the main-thread work runs after it. Settled: a
// marker queued while no pause was pending has run, and none is pending
// still; a pause that came due meanwhile (its watchdog may queue a report)
// takes another marker.
void TransportTest::settle() {
    std::shared_ptr<bool> markerRan;
    bool pausesPendingAtMarker = true;
    const auto queueMarker = [&] {
        pausesPendingAtMarker = clock().pendingPauses() > 0;
        markerRan = std::make_shared<bool>(false);
        platform::MainQueue::async([ran = markerRan] { *ran = true; });
    };
    queueMarker();
    const bool settled = waitUntil([&] {
        if (!*markerRan) return false;
        if (!pausesPendingAtMarker && clock().pendingPauses() == 0) return true;
        queueMarker();
        return false;
    });
    EXPECT_TRUE(settled) << clock().pendingPauses() << " pause(s) never came due, or the queued work never ran";
}

std::vector<std::string> TransportTest::eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(TransportEvents::name(event));
    return names;
}

int TransportTest::count(const std::string& name) const {
    int found = 0;
    for (const auto& event : events) found += TransportEvents::name(event) == name;
    return found;
}

std::vector<std::string> TransportTest::causes() const {
    std::lock_guard lock(causesLock_);
    return causes_;
}

}  // namespace vantoro::testing
