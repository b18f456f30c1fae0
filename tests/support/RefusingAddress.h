#pragma once

#include <cstdint>
#include <string>

namespace vantoro::testing {

// A website address on this machine that refuses every connection at once:
// a port of 127.0.0.1 held bound and never listened on, so that no other
// process can take it while this lives. For a request a test does not
// answer, which would otherwise look up the service's real name.
class RefusingAddress {
public:
    // Throws std::system_error when no port can be held.
    RefusingAddress();
    ~RefusingAddress();
    RefusingAddress(const RefusingAddress&) = delete;
    RefusingAddress& operator=(const RefusingAddress&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>", as a website address is written.
    std::string origin() const;

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace vantoro::testing
