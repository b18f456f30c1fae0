#pragma once

#include <functional>
#include <memory>

#include "platform/mac/ServiceBrowser.h"

namespace vantoro {

// A browse for the application's own Bonjour service type, started only so
// that the system asks the owner for the Local Network permission and so
// that a refusal can be noticed; its results are never read. Once started it
// runs for the rest of the process. Main thread only.
class LocalNetworkProbe {
public:
    static constexpr const char* serviceType = "_vantoro._tcp";

    // Called with the new `refused` whenever it changes.
    std::function<void(bool)> onChange;

    // Starts the browse unless one exists, whatever that one's state.
    void start();
    bool started() const { return browser_ != nullptr; }
    // The browse met the system's Local Network policy refusal and has not
    // been ready since.
    bool refused() const { return refused_; }

private:
    void browseChanged(const platform::ServiceBrowser::Update& update);
    void setRefused(bool refused);

    std::unique_ptr<platform::ServiceBrowser> browser_;
    bool refused_ = false;
};

}  // namespace vantoro
