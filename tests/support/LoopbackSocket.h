#pragma once

#include <netinet/in.h>

#include <string>

namespace vantoro::testing {

// A socket bound to a port of 127.0.0.1 that the kernel chose, and where.
struct LoopbackSocket {
    int descriptor = -1;
    sockaddr_in address{};
};

// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to a free port of
// 127.0.0.1, close-on-exec, which the caller closes. Throws std::system_error
// naming `purpose` when it cannot be made or bound.
LoopbackSocket bindLoopbackSocket(int type, const std::string& purpose);

}  // namespace vantoro::testing
