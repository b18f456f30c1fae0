#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>
#include <QProcess>

#include "tests/support/DisabledCaseRun.h"
#include "tests/support/RecordingResolver.h"
#include "tests/support/RefusingAddress.h"

namespace {

// Reserved never to resolve: a guard that let its lookup through would send
// it to the machine's resolver, which finds no such name.
constexpr const char* kOutsideName = "vantoro-network-check.invalid";
// TEST-NET-1, an address for documentation: a guard that let a request
// through would send it on, and on some networks this address answers.
constexpr const char* kOutsideAddress = "192.0.2.1";

// getaddrinfo's answer for `name`, of `family`. Its hints leave out
// AI_ADDRCONFIG, which the C library takes when given none, so that "::1"
// is found where the machine has no IPv6 address but loopback's.
int lookUp(const char* name, int family = AF_UNSPEC) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(name, "443", &hints, &found);
    if (found) ::freeaddrinfo(found);
    return result;
}

// `address`, an IPv4 or IPv6 literal, and `port` as a socket address.
sockaddr_storage socketAddress(const char* address, uint16_t port) {
    sockaddr_storage peer{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
    if (::inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
    } else if (::inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
    }
    return peer;
}

socklen_t sizeOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

// errno of a connection to `address`:`port` (0 when it was made). One a
// broken guard lets through gives up after 5 s on a network that sends it
// where nothing answers.
int connectionError(const char* address, uint16_t port) {
    const sockaddr_storage peer = socketAddress(address, port);
    const int socket = ::socket(peer.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval bound{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    const int result = ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeOf(peer));
    const int error = result == 0 ? 0 : errno;
    ::close(socket);
    return error;
}

// getnameinfo's name for `address`, or its error.
std::string nameOf(const char* address) {
    const sockaddr_storage peer = socketAddress(address, 0);
    char host[NI_MAXHOST] = "";
    const int result = ::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeOf(peer), host, sizeof host, nullptr, 0, 0);
    return result == 0 ? host : std::string("error: ") + ::gai_strerror(result);
}

in_addr v4Address(const char* address) {
    in_addr parsed{};
    ::inet_pton(AF_INET, address, &parsed);
    return parsed;
}

// Whether one of the reentrant host lookups, given what it fills, found an entry.
template <typename Lookup>
bool foundByReentrant(Lookup lookup) {
    hostent entry;
    char buffer[2048];
    hostent* found = nullptr;
    int error = 0;
    lookup(&entry, buffer, sizeof buffer, &found, &error);
    return found != nullptr;
}

// The cases below run only in a test program of their own (the last case).
TEST(OutsideNetworkCheckTest, DISABLED_LooksUpAName) {
    EXPECT_EQ(lookUp(kOutsideName), EAI_NONAME) << "refused at once";
    const std::string underLocalhost = std::string("localhost.") + kOutsideName;
    EXPECT_EQ(lookUp(underLocalhost.c_str()), EAI_NONAME) << "a name under localhost is no localhost";
}

TEST(OutsideNetworkCheckTest, DISABLED_LooksUpThroughTheOtherCalls) {
    EXPECT_EQ(::gethostbyname(kOutsideName), nullptr);
    EXPECT_EQ(::gethostbyname2(kOutsideName, AF_INET), nullptr);
    EXPECT_FALSE(foundByReentrant([](auto... filled) { return ::gethostbyname_r(kOutsideName, filled...); }));
    EXPECT_FALSE(foundByReentrant([](auto... filled) { return ::gethostbyname2_r(kOutsideName, AF_INET, filled...); }));
    EXPECT_EQ(nameOf(kOutsideAddress), kOutsideAddress) << "answered with the address itself";
    const in_addr outside = v4Address(kOutsideAddress);
    EXPECT_EQ(::gethostbyaddr(&outside, sizeof outside, AF_INET), nullptr);
    EXPECT_FALSE(
        foundByReentrant([&outside](auto... filled) { return ::gethostbyaddr_r(&outside, sizeof outside, AF_INET, filled...); }));
}

// TEST-NET-1, IPv6's documentation prefix, and TEST-NET-1 written as IPv6.
TEST(OutsideNetworkCheckTest, DISABLED_ConnectsOutsideLoopback) {
    for (const char* address : {kOutsideAddress, "2001:db8::1", "::ffff:192.0.2.1"}) {
        EXPECT_EQ(connectionError(address, 443), ENETUNREACH) << address << " refused at once";
    }
}

TEST(OutsideNetworkCheckTest, DISABLED_StartsAChildThatLooksUpAName) {
    QProcess child;
    child.start("getent", {"ahosts", kOutsideName});
    ASSERT_TRUE(child.waitForFinished(30'000));
    EXPECT_EQ(child.exitCode(), 2) << "getent finds no such name";
}

TEST(OutsideNetworkCheckTest, DISABLED_UsesTheMachineAlone) {
    EXPECT_EQ(lookUp("localhost"), 0);
    EXPECT_EQ(lookUp("127.0.0.1", AF_INET), 0);
    EXPECT_EQ(lookUp("::1", AF_INET6), 0);
    const vantoro::testing::RefusingAddress refusing;
    EXPECT_EQ(connectionError("127.0.0.1", refusing.port()), ECONNREFUSED);
}

// The C library would ask the resolver for each of these; here the resolver
// is a recording one of the case's own.
TEST(OutsideNetworkCheckTest, DISABLED_AnswersTheMachinesNamesWithoutTheResolver) {
    vantoro::testing::RecordingResolver resolver;
    EXPECT_EQ(lookUp("localhost."), 0);
    EXPECT_NE(::gethostbyname("localhost."), nullptr);
    EXPECT_NE(nameOf("127.0.0.1"), "127.0.0.1") << "127.0.0.1 has the name /etc/hosts gives it";
    // A loopback address no line of /etc/hosts names.
    EXPECT_EQ(nameOf("127.5.5.5"), "127.5.5.5");
    const in_addr unnamed = v4Address("127.5.5.5");
    EXPECT_EQ(::gethostbyaddr(&unnamed, sizeof unnamed, AF_INET), nullptr);
    EXPECT_FALSE(
        foundByReentrant([&unnamed](auto... filled) { return ::gethostbyaddr_r(&unnamed, sizeof unnamed, AF_INET, filled...); }));
    EXPECT_EQ(resolver.takeAsked(), "") << "the names the resolver was asked";
}

// Looks up a name as the application ends, after the last case.
class LookupAtTheEnd final : public QObject {
public:
    using QObject::QObject;
    ~LookupAtTheEnd() override { lookUp(kOutsideName); }
};

TEST(OutsideNetworkCheckTest, DISABLED_LeavesALookupForTheApplicationsEnd) { new LookupAtTheEnd(QCoreApplication::instance()); }

// The program refuses and records what leaves the machine, its own and its
// children's, and blames the case, or itself for what came after its last
// case; a lookup of localhost or of a loopback address's name, and a
// connection on loopback, are no fault.
TEST(OutsideNetworkCheckTest, AProgramFailsTheCaseThatReachedOutsideTheMachineNamingTheNameOrAddress) {
    const std::string program = std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).filename();
    // A line of the log as the check quotes it, its process id read as N: the process and what it tried.
    const auto line = [&program](const std::string& what, const std::string& process = "") {
        return (process.empty() ? program : process) + " (pid N) " + what;
    };
    const std::string blame = "OutsideNetworkCheckTest.DISABLED_";
    // The check's failure of `disabledCase` for `lines`, in the order they were logged.
    const auto reached = [&blame](const std::string& disabledCase, const std::vector<std::string>& lines) {
        std::string joined;
        for (const auto& each : lines) joined += (joined.empty() ? "" : ", ") + each;
        return blame + disabledCase + " reached outside the machine: [" + joined + "]";
    };
    const std::string lookedUp = std::string("looked up \"") + kOutsideName + "\"";
    const std::string nameLookedUp = std::string("looked up the name of ") + kOutsideAddress;
    struct Row {
        std::string disabledCase;
        int exitCode;
        std::string verdict;
        // The check's failure of the case, or none.
        long failures;
        // The line that names what was reached; empty when there is none.
        std::string blamed;
    };
    for (const Row& row : {
             Row{"LooksUpAName", 1, "1 FAILED TEST", 1,
                 reached("LooksUpAName", {line(lookedUp), line(std::string("looked up \"localhost.") + kOutsideName + "\"")})},
             Row{"LooksUpThroughTheOtherCalls", 1, "1 FAILED TEST", 1,
                 reached("LooksUpThroughTheOtherCalls", {line(lookedUp), line(lookedUp), line(lookedUp), line(lookedUp),
                                                         line(nameLookedUp), line(nameLookedUp), line(nameLookedUp)})},
             Row{"ConnectsOutsideLoopback", 1, "1 FAILED TEST", 1,
                 reached("ConnectsOutsideLoopback", {line("connected to 192.0.2.1:443"), line("connected to [2001:db8::1]:443"),
                                                     line("connected to [::ffff:192.0.2.1]:443")})},
             Row{"StartsAChildThatLooksUpAName", 1, "1 FAILED TEST", 1,
                 reached("StartsAChildThatLooksUpAName", {line(lookedUp, "getent")})},
             Row{"UsesTheMachineAlone", 0, "[  PASSED  ] 1 test.", 0, ""},
             Row{"AnswersTheMachinesNamesWithoutTheResolver", 0, "[  PASSED  ] 1 test.", 0, ""},
             Row{"LeavesALookupForTheApplicationsEnd", 1, "[  PASSED  ] 1 test.", 0,
                 "Something reached outside the machine after the test program's last case: " + line(lookedUp)},
         }) {
        SCOPED_TRACE(row.disabledCase);
        const auto run = vantoro::testing::runDisabledCase(blame + row.disabledCase);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        EXPECT_NE(run.output.find(row.verdict), std::string::npos) << run.output;
        const std::regex failure(": Failure\n");
        EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), failure), std::sregex_iterator()),
                  row.failures)
            << "failures in the child's run, the check's alone: " << run.output;
        const std::string output = std::regex_replace(run.output, std::regex(R"(\(pid [0-9]+\))"), "(pid N)");
        if (row.blamed.empty()) {
            EXPECT_EQ(output.find("reached outside the machine"), std::string::npos) << run.output;
        } else {
            EXPECT_NE(output.find(row.blamed), std::string::npos) << "no line reads " << row.blamed << "\nin: " << run.output;
        }
    }
}

}  // namespace
