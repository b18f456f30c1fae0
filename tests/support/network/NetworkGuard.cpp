// Loaded into every test program and, through LD_PRELOAD, every process it
// starts (tests/support/NetworkLog): a name lookup other than localhost, a
// lookup of the name of an address outside loopback, and a connection to a
// host other than loopback, are refused at once, never sent, and written as
// one line to the file VANTORO_TEST_NETWORK_LOG names, so that
// OutsideNetworkCheck fails the case that made them; localhost and the names
// of loopback addresses are answered without the resolver. What it does not
// see: docs/architecture.md. Built without the sanitizers, so that a process
// of the machine's own (dbus-daemon, Xvfb) loads it as well as a sanitized
// one; the sanitizers' own wrappers of these calls reach it as the next
// definition, before the C library's.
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

// The name the C library is asked: it finds "localhost" in /etc/hosts, but no
// name with a trailing dot, and would ask the resolver for "localhost.".
const char* asLookedUp(const char* name) { return name != nullptr && isLocalhost(name) ? "localhost" : name; }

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

// The answers of the gethostbyname and gethostbyaddr families when the resolver has no such entry.
hostent* noHost() {
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

int noHost(hostent** result, int* error) {
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return 0;
}

hostent* refuseHostLookup(const char* name) {
    reportLookup(name);
    return noHost();
}

int refuseHostLookup(const char* name, hostent** result, int* error) {
    reportLookup(name);
    return noHost(result, error);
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

bool isInternet(const sockaddr* address) {
    return address != nullptr && (address->sa_family == AF_INET || address->sa_family == AF_INET6);
}

// The address bytes of an internet socket address.
const void* hostOf(const sockaddr* address) {
    if (address->sa_family == AF_INET) return &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    return &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
}

size_t hostSize(const sockaddr* address) { return address->sa_family == AF_INET ? sizeof(in_addr) : sizeof(in6_addr); }

void reportConnection(const sockaddr* address) {
    char host[INET6_ADDRSTRLEN] = "?";
    ::inet_ntop(address->sa_family, hostOf(address), host, sizeof host);
    const bool v4 = address->sa_family == AF_INET;
    const unsigned port = ntohs(v4 ? reinterpret_cast<const sockaddr_in*>(address)->sin_port
                                   : reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    char what[128];
    std::snprintf(what, sizeof what, v4 ? "connected to %s:%u" : "connected to [%s]:%u", host, port);
    report(what);
}

void reportNameLookup(const sockaddr* address) {
    char host[INET6_ADDRSTRLEN] = "?";
    ::inet_ntop(address->sa_family, hostOf(address), host, sizeof host);
    char what[128];
    std::snprintf(what, sizeof what, "looked up the name of %s", host);
    report(what);
}

// Whether a line of /etc/hosts begins with `address`. Read here rather than
// asked of the C library, whose lookup goes on to the resolver when the file
// has no such line.
bool hostsFileNames(const sockaddr* address) {
    FILE* hosts = std::fopen("/etc/hosts", "re");
    if (hosts == nullptr) return false;
    char* line = nullptr;
    size_t capacity = 0;
    bool named = false;
    while (!named && ::getline(&line, &capacity, hosts) > 0) {
        char first[INET6_ADDRSTRLEN + 1];
        unsigned char parsed[sizeof(in6_addr)];
        named = std::sscanf(line, " %46[^ \t\n#]", first) == 1 && ::inet_pton(address->sa_family, first, parsed) == 1 &&
                std::memcmp(parsed, hostOf(address), hostSize(address)) == 0;
    }
    std::free(line);
    std::fclose(hosts);
    return named;
}

// Whether the C library may be asked the name of `address`: only where
// /etc/hosts names it, since the C library reads that file first and asks the
// resolver only when it has no such line. Another loopback address has no
// name, as a resolver would say (a v4-mapped one included, which no line
// names), and is no fault; the name of an address outside the machine is
// refused and logged. A family other than the internet's no resolver knows:
// the C library answers or refuses it.
bool mayAskNameOf(const sockaddr* address) {
    if (!isInternet(address)) return true;
    if (!staysOnMachine(address)) {
        reportNameLookup(address);
        return false;
    }
    return hostsFileNames(address);
}

// The socket address gethostbyaddr's arguments name; of no family when they name no internet address.
sockaddr_storage socketAddressOf(const void* host, socklen_t length, int family) {
    sockaddr_storage address{};
    // Longer is taken as the resolver takes it: its first bytes.
    if (family == AF_INET && length >= sizeof(in_addr)) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        std::memcpy(&v4->sin_addr, host, sizeof(in_addr));
    } else if (family == AF_INET6 && length >= sizeof(in6_addr)) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        std::memcpy(&v6->sin6_addr, host, sizeof(in6_addr));
    }
    return address;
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
    return real(asLookedUp(node), service, hints, result);
}

hostent* gethostbyname(const char* name) {
    static auto* const real = next<decltype(::gethostbyname)>("gethostbyname");
    return mayLookUp(name) ? real(asLookedUp(name)) : refuseHostLookup(name);
}

hostent* gethostbyname2(const char* name, int family) {
    static auto* const real = next<decltype(::gethostbyname2)>("gethostbyname2");
    return mayLookUp(name) ? real(asLookedUp(name), family) : refuseHostLookup(name);
}

int gethostbyname_r(const char* name, hostent* entry, char* buffer, size_t length, hostent** result, int* error) {
    static auto* const real = next<decltype(::gethostbyname_r)>("gethostbyname_r");
    return mayLookUp(name) ? real(asLookedUp(name), entry, buffer, length, result, error) : refuseHostLookup(name, result, error);
}

int gethostbyname2_r(const char* name, int family, hostent* entry, char* buffer, size_t length, hostent** result, int* error) {
    static auto* const real = next<decltype(::gethostbyname2_r)>("gethostbyname2_r");
    return mayLookUp(name) ? real(asLookedUp(name), family, entry, buffer, length, result, error)
                           : refuseHostLookup(name, result, error);
}

// An address whose name would be asked of the resolver is answered with the
// address itself, as when the resolver has no name.
int getnameinfo(const sockaddr* address, socklen_t length, char* host, socklen_t hostLength, char* service,
                socklen_t serviceLength, int flags) {
    static auto* const real = next<decltype(::getnameinfo)>("getnameinfo");
    const bool asksName = host != nullptr && hostLength > 0 && (flags & NI_NUMERICHOST) == 0;
    if (!asksName || mayAskNameOf(address)) return real(address, length, host, hostLength, service, serviceLength, flags);
    if ((flags & NI_NAMEREQD) != 0) return EAI_NONAME;
    return real(address, length, host, hostLength, service, serviceLength, flags | NI_NUMERICHOST);
}

hostent* gethostbyaddr(const void* host, socklen_t length, int family) {
    static auto* const real = next<decltype(::gethostbyaddr)>("gethostbyaddr");
    const sockaddr_storage address = socketAddressOf(host, length, family);
    return mayAskNameOf(reinterpret_cast<const sockaddr*>(&address)) ? real(host, length, family) : noHost();
}

int gethostbyaddr_r(const void* host, socklen_t length, int family, hostent* entry, char* buffer, size_t bufferLength,
                    hostent** result, int* error) {
    static auto* const real = next<decltype(::gethostbyaddr_r)>("gethostbyaddr_r");
    const sockaddr_storage address = socketAddressOf(host, length, family);
    if (mayAskNameOf(reinterpret_cast<const sockaddr*>(&address))) {
        return real(host, length, family, entry, buffer, bufferLength, result, error);
    }
    return noHost(result, error);
}

int connect(int socket, const sockaddr* address, socklen_t length) {
    static auto* const real = next<decltype(::connect)>("connect");
    if (staysOnMachine(address)) return real(socket, address, length);
    reportConnection(address);
    errno = ENETUNREACH;
    return -1;
}

}  // extern "C"
