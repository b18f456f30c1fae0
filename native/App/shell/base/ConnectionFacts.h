#pragma once

#include <string>

namespace vantoro::shell {

// What several owners read of the browser connection: how the status line
// names the approved browsers, and whether one is connected now. Each
// owner's own host adds what only it asks. Main thread only.
class ConnectionFacts {
public:
    virtual ~ConnectionFacts() = default;

    // How the status line names the approved browsers.
    virtual std::string browserLabel() const = 0;
    // Access is on and the connection phase is "connected".
    virtual bool connected() const = 0;
};

}  // namespace vantoro::shell
