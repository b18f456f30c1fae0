#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/transport/Transport.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/app/SamplePairing.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// A transport whose bundle's helper is the helper double, with the events
// and cause words it reports collected.
class TransportTest : public VantoroTest {
protected:
    void SetUp() override;
    void TearDown() override;

    HelperDouble& helper() { return *helper_; }
    Transport& transport() { return *transport_; }
    // Ends the transport before the case does; transport() is then unusable.
    void destroyTransport() { transport_.reset(); }
    // Rebuilds the bundle with another Info.plist version (none: no key).
    void useBundleVersion(std::optional<std::string> shortVersion);

    static nlohmann::json pairingJson() { return samplePairingJson(); }
    static HostConfiguration pairing() { return samplePairing(); }
    void start() { transport().start(pairing()); }

    // Runs the main event loop until `done` holds; false after `limit` of real time.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the helper alone: the main-thread work stays queued.
    static bool waitOutsideEventLoop(const std::function<bool()>& done,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Sends the helper a marker record behind everything the transport
    // holds and waits, outside the event loop, until its first launch has
    // read it: the pipe keeps order, so that launch's input then holds every
    // record sent before. Writes that finished say only that the bytes sit
    // in the pipe. Fails at once, naming the transport's cause words, once
    // it has reported one and the marker is unread: the transport then drops
    // every later record (or its helper is gone), so the marker would never
    // come, and waiting out the limit would only hide why.
    ::testing::AssertionResult awaitReadByHelper();
    // Runs the main-thread work queued so far and lets every pending pause
    // (the stall watchdogs) come due on the virtual clock, with the work they
    // queue; the case fails when that does not happen in time.
    void settle();
    bool waitForEvent(const std::string& name) {
        return waitUntil([&] { return count(name) > 0; });
    }

    std::vector<std::string> eventNames() const;
    int count(const std::string& name) const;
    std::vector<std::string> causes() const;

    static std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

    std::vector<nlohmann::json> events;
    // Like the dispatcher: a "transport-exit" stops the transport.
    bool stopOnExit = false;

private:
    std::unique_ptr<HelperDouble> helper_;
    std::unique_ptr<Transport> transport_;
    mutable std::mutex causesLock_;
    std::vector<std::string> causes_;
};

}  // namespace vantoro::testing
