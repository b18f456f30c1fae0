#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>
#include <QProcess>

#include "tests/support/DisabledCaseRun.h"
#include "tests/support/RefusingAddress.h"

namespace {

// Reserved never to resolve: were the guard missing, the lookup would still reach nothing.
constexpr const char* kOutsideName = "vantoro-network-check.invalid";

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

// errno of a connection to `address`:`port` (0 when it was made).
int connectionError(const char* address, uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &peer.sin_addr);
    const int result = ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    const int error = result == 0 ? 0 : errno;
    ::close(socket);
    return error;
}

// The cases below run only in a test program of their own (the last case).
TEST(OutsideNetworkCheckTest, DISABLED_LooksUpAName) { EXPECT_EQ(lookUp(kOutsideName), EAI_NONAME) << "refused at once"; }

// TEST-NET-1: an address for documentation, routed nowhere.
TEST(OutsideNetworkCheckTest, DISABLED_ConnectsOutsideLoopback) {
    EXPECT_EQ(connectionError("192.0.2.1", 443), ENETUNREACH) << "refused at once";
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

// Looks up a name as the application ends, after the last case.
class LookupAtTheEnd final : public QObject {
public:
    using QObject::QObject;
    ~LookupAtTheEnd() override { lookUp(kOutsideName); }
};

TEST(OutsideNetworkCheckTest, DISABLED_LeavesALookupForTheApplicationsEnd) { new LookupAtTheEnd(QCoreApplication::instance()); }

// The program refuses and records what leaves the machine, its own and its
// children's, and blames the case, or itself for what came after its last
// case; a lookup of localhost and a connection on loopback are no fault.
TEST(OutsideNetworkCheckTest, AProgramFailsTheCaseThatReachedOutsideTheMachineNamingTheNameOrAddress) {
    const std::string program = std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).filename();
    const std::string pid = R"( \(pid [0-9]+\) )";
    const std::string lookedUp = std::string("looked up \"") + kOutsideName + "\"";
    struct Row {
        std::string disabledCase;
        int exitCode;
        std::string verdict;
        // The check's failure of the case, or none.
        long failures;
        // A regular expression for the line that names what was reached; empty when there is none.
        std::string blamed;
    };
    const std::string blame = "OutsideNetworkCheckTest.DISABLED_";
    const std::string reached = " reached outside the machine: \\[";
    for (const Row& row : {
             Row{"LooksUpAName", 1, "1 FAILED TEST", 1, blame + "LooksUpAName" + reached + program + pid + lookedUp + "\\]"},
             Row{"ConnectsOutsideLoopback", 1, "1 FAILED TEST", 1,
                 blame + "ConnectsOutsideLoopback" + reached + program + pid + "connected to 192\\.0\\.2\\.1:443\\]"},
             Row{"StartsAChildThatLooksUpAName", 1, "1 FAILED TEST", 1,
                 blame + "StartsAChildThatLooksUpAName" + reached + "getent" + pid + lookedUp + "\\]"},
             Row{"UsesTheMachineAlone", 0, "[  PASSED  ] 1 test.", 0, ""},
             Row{"LeavesALookupForTheApplicationsEnd", 1, "[  PASSED  ] 1 test.", 0,
                 "Something reached outside the machine after the test program's last case: " + program + pid + lookedUp},
         }) {
        SCOPED_TRACE(row.disabledCase);
        const auto run = vantoro::testing::runDisabledCase(blame + row.disabledCase);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        EXPECT_NE(run.output.find(row.verdict), std::string::npos) << run.output;
        const std::regex failure(": Failure\n");
        EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), failure), std::sregex_iterator()),
                  row.failures)
            << "failures in the child's run, the check's alone: " << run.output;
        if (row.blamed.empty()) {
            EXPECT_EQ(run.output.find("reached outside the machine"), std::string::npos) << run.output;
        } else {
            EXPECT_TRUE(std::regex_search(run.output, std::regex(row.blamed))) << run.output;
        }
    }
}

}  // namespace
