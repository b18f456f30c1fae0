#include "tests/support/RecordingResolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace vantoro::testing {
namespace {

// The question's name of a query: its labels from byte 12, each after its length.
std::string questionName(const unsigned char* query, size_t size) {
    std::string name;
    for (size_t at = 12; at < size && query[at] != 0 && at + 1 + query[at] <= size; at += 1 + query[at]) {
        name.append(reinterpret_cast<const char*>(query) + at + 1, query[at]).push_back('.');
    }
    return name;
}

}  // namespace

RecordingResolver::RecordingResolver() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) throw std::system_error(errno, std::generic_category(), "cannot make a name server's socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        ::close(socket_);
        throw std::system_error(error, std::generic_category(), "cannot hold a port of 127.0.0.1 for a name server");
    }
    if (::res_init() != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot set up the resolver");
    }
    // The C library keeps a resolver state changed after res_init, rather than
    // reading resolv.conf again. One try of one second: a query is never answered.
    _res.nscount = 1;
    _res.nsaddr_list[0] = address;
    _res.retrans = 1;
    _res.retry = 1;
    _res.options &= ~RES_USEVC;
}

RecordingResolver::~RecordingResolver() {
    ::res_init();
    ::close(socket_);
}

std::string RecordingResolver::takeAsked() {
    std::string names;
    std::array<unsigned char, 1500> query;
    for (ssize_t size; (size = ::recv(socket_, query.data(), query.size(), MSG_DONTWAIT)) > 0;) {
        names += (names.empty() ? "" : ", ") + questionName(query.data(), static_cast<size_t>(size));
    }
    return names;
}

}  // namespace vantoro::testing
