#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantoro::platform {

// A Bonjour browse for one service type in the default domain, answered by
// the simulated Mac ("browseServices"). Its state reaches the handler on the
// main thread: once when it starts, then whenever a pause of the platform
// clock ends and the machine's browse state differs from the last one
// reported. Results are not modelled: nothing here uses them. A browse runs
// until it is destroyed. Main thread only.
class ServiceBrowser {
public:
    enum class State { setup, ready, waiting, failed };
    struct Update {
        State state = State::setup;
        // The DNS-service error of a waiting or failed browse.
        std::optional<int32_t> dnsServiceError;

        bool operator==(const Update&) const = default;
    };
    using StateHandler = std::function<void(const Update&)>;

    // The DNS-service error of the system's Local Network policy refusal.
    static constexpr int32_t policyDeniedError = -65570;

    explicit ServiceBrowser(std::string serviceType);
    ~ServiceBrowser();
    ServiceBrowser(const ServiceBrowser&) = delete;
    ServiceBrowser& operator=(const ServiceBrowser&) = delete;

    const std::string& serviceType() const { return serviceType_; }
    // Starts the browse; a second call does nothing. A "fail" rule fails the
    // browse with the rule's error code (-65537 without one); an unreadable
    // machine leaves it in setup.
    void start(StateHandler handler);
    // Reads the machine's browse state and reports it when it changed.
    void look();

private:
    std::string serviceType_;
    StateHandler handler_;
    std::optional<Update> last_;
    std::optional<uint64_t> hook_;
    bool failed_ = false;
};

}  // namespace vantoro::platform
