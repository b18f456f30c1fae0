#include "tests/support/RefusingAddress.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/LoopbackSocket.h"

namespace vantoro::testing {

RefusingAddress::RefusingAddress() {
    const LoopbackSocket bound = bindLoopbackSocket(SOCK_STREAM, "a refusing address");
    socket_ = bound.descriptor;
    port_ = ntohs(bound.address.sin_port);
}

RefusingAddress::~RefusingAddress() { ::close(socket_); }

std::string RefusingAddress::origin() const { return "https://127.0.0.1:" + std::to_string(port()); }

}  // namespace vantoro::testing
