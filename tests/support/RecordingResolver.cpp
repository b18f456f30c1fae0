#include "tests/support/RecordingResolver.h"

#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "tests/support/LoopbackSocket.h"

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
    const LoopbackSocket bound = bindLoopbackSocket(SOCK_DGRAM, "a name server");
    socket_ = bound.descriptor;
    if (::res_init() != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot set up the resolver");
    }
    // The C library keeps a resolver state changed after res_init, rather than
    // reading resolv.conf again. One try of one second: a query is never answered.
    _res.nscount = 1;
    _res.nsaddr_list[0] = bound.address;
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
