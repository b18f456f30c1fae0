#include "tests/support/RefusingAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vantoro::testing {

RefusingAddress::RefusingAddress() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) throw std::system_error(errno, std::generic_category(), "cannot make a socket to hold a port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        ::close(socket_);
        throw std::system_error(error, std::generic_category(), "cannot hold a port of 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

RefusingAddress::~RefusingAddress() { ::close(socket_); }

std::string RefusingAddress::origin() const { return "https://127.0.0.1:" + std::to_string(port()); }

}  // namespace vantoro::testing
