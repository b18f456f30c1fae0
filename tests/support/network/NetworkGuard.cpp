// Loaded into every test program and, through LD_PRELOAD, every process it
// starts (tests/support/NetworkLog): a name lookup other than localhost, and a
// connection to a host other than loopback, are refused at once, never sent,
// and written as one line to the file VANTORO_TEST_NETWORK_LOG names, so that
// OutsideNetworkCheck fails the case that made them. Built without the
// sanitizers, so that a process of the machine's own (dbus-daemon, Xvfb)
// loads it as well as a sanitized one; the sanitizers' own wrappers of these
// calls reach it as the next definition, before the C library's.
#include "tests/support/network/NetworkGuard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// One write per line: appends of up to a page by several processes do not interleave.
void report(const char* what) {
    char line[512];
    const int length =
        std::snprintf(line, sizeof line, "%s (pid %d) %s\n", program_invocation_short_name, static_cast<int>(::getpid()), what);
    if (length <= 0) return;
    const size_t size = std::min(static_cast<size_t>(length), sizeof line - 1);
    const char* log = std::getenv("VANTORO_TEST_NETWORK_LOG");
    const int file = log ? ::open(log, O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    if (file < 0) {
        // Not started by a test program: the refusal is still said.
        (void)!::write(STDERR_FILENO, line, size);
        return;
    }
    (void)!::write(file, line, size);
    ::close(file);
}

void reportLookup(const char* name) {
    char what[400];
    std::snprintf(what, sizeof what, "looked up \"%.300s\"", name);
    report(what);
}

bool isLocalhost(const char* name) { return ::strcasecmp(name, "localhost") == 0 || ::strcasecmp(name, "localhost.") == 0; }

// A literal address is parsed, never looked up; where it leads is connect's to judge.
bool isAddressLiteral(const char* name) {
    in_addr v4;
    if (::inet_aton(name, &v4) != 0) return true;
    char v6[INET6_ADDRSTRLEN + 1] = {};
    std::strncpy(v6, name, INET6_ADDRSTRLEN);
    if (char* scope = std::strchr(v6, '%')) *scope = '\0';
    in6_addr parsed;
    return ::inet_pton(AF_INET6, v6, &parsed) == 1;
}

bool mayLookUp(const char* name) { return name == nullptr || isLocalhost(name) || isAddressLiteral(name); }

// The answers of the gethostbyname family when the resolver has no such name.
hostent* refuseHostLookup(const char* name) {
    reportLookup(name);
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

int refuseHostLookup(const char* name, hostent** result, int* error) {
    reportLookup(name);
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return 0;
}

bool isLoopbackV4(in_addr_t address) {
    const in_addr_t host = ntohl(address);
    return (host >> 24) == 127 || host == INADDR_ANY;
}

// Families other than the internet's (a local socket, netlink, AF_UNSPEC's disconnect) never leave the machine.
bool staysOnMachine(const sockaddr* address) {
    if (address == nullptr) return true;
    if (address->sa_family == AF_INET) return isLoopbackV4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    if (address->sa_family != AF_INET6) return true;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) return true;
    in_addr_t mapped;
    std::memcpy(&mapped, &v6.s6_addr[12], sizeof mapped);
    return IN6_IS_ADDR_V4MAPPED(&v6) && isLoopbackV4(mapped);
}

void describe(const sockaddr* address, char* text, size_t size) {
    char host[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
        std::snprintf(text, size, "%s:%u", host, port);
        return;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    std::snprintf(text, size, "[%s]:%u", host, static_cast<unsigned>(ntohs(v6->sin6_port)));
}

void reportConnection(const char* verb, const sockaddr* address) {
    char where[INET6_ADDRSTRLEN + 16];
    describe(address, where, sizeof where);
    char what[128];
    std::snprintf(what, sizeof what, "%s %s", verb, where);
    report(what);
}

}  // namespace

extern "C" {

const char* vantoroNetworkGuardPath() {
    Dl_info self;
    if (::dladdr(reinterpret_cast<void*>(&vantoroNetworkGuardPath), &self) == 0) return nullptr;
    return self.dli_fname;
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    static auto* const real = next<decltype(::getaddrinfo)>("getaddrinfo");
    const bool numeric = hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0;
    if (!numeric && !mayLookUp(node)) {
        reportLookup(node);
        return EAI_NONAME;
    }
    return real(node, service, hints, result);
}

hostent* gethostbyname(const char* name) {
    static auto* const real = next<decltype(::gethostbyname)>("gethostbyname");
    return mayLookUp(name) ? real(name) : refuseHostLookup(name);
}

hostent* gethostbyname2(const char* name, int family) {
    static auto* const real = next<decltype(::gethostbyname2)>("gethostbyname2");
    return mayLookUp(name) ? real(name, family) : refuseHostLookup(name);
}

int gethostbyname_r(const char* name, hostent* entry, char* buffer, size_t length, hostent** result, int* error) {
    static auto* const real = next<decltype(::gethostbyname_r)>("gethostbyname_r");
    return mayLookUp(name) ? real(name, entry, buffer, length, result, error) : refuseHostLookup(name, result, error);
}

int gethostbyname2_r(const char* name, int family, hostent* entry, char* buffer, size_t length, hostent** result, int* error) {
    static auto* const real = next<decltype(::gethostbyname2_r)>("gethostbyname2_r");
    return mayLookUp(name) ? real(name, family, entry, buffer, length, result, error) : refuseHostLookup(name, result, error);
}

// The name of an address outside the machine would be asked of the resolver;
// it is answered with the address itself, as when the resolver has no name.
int getnameinfo(const sockaddr* address, socklen_t length, char* host, socklen_t hostLength, char* service,
                socklen_t serviceLength, int flags) {
    static auto* const real = next<decltype(::getnameinfo)>("getnameinfo");
    const bool asksName = host != nullptr && hostLength > 0 && (flags & NI_NUMERICHOST) == 0;
    if (!asksName || staysOnMachine(address)) return real(address, length, host, hostLength, service, serviceLength, flags);
    reportConnection("looked up the name of", address);
    if ((flags & NI_NAMEREQD) != 0) return EAI_NONAME;
    return real(address, length, host, hostLength, service, serviceLength, flags | NI_NUMERICHOST);
}

int connect(int socket, const sockaddr* address, socklen_t length) {
    static auto* const real = next<decltype(::connect)>("connect");
    if (staysOnMachine(address)) return real(socket, address, length);
    reportConnection("connected to", address);
    errno = ENETUNREACH;
    return -1;
}

}  // extern "C"
