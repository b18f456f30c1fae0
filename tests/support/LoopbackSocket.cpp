#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vantoro::testing {

LoopbackSocket bindLoopbackSocket(int type, const std::string& purpose) {
    LoopbackSocket bound;
    bound.descriptor = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (bound.descriptor < 0) throw std::system_error(errno, std::generic_category(), "cannot make a socket for " + purpose);
    bound.address.sin_family = AF_INET;
    bound.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound.address;
    if (::bind(bound.descriptor, reinterpret_cast<sockaddr*>(&bound.address), length) != 0 ||
        ::getsockname(bound.descriptor, reinterpret_cast<sockaddr*>(&bound.address), &length) != 0) {
        const int error = errno;
        ::close(bound.descriptor);
        throw std::system_error(error, std::generic_category(), "cannot hold a port of 127.0.0.1 for " + purpose);
    }
    return bound;
}

}  // namespace vantoro::testing
