#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

namespace vantoro::testing {

// A process of the program's tree as /proc shows it (defined in the source).
struct LeftoverProcess;

// Fails a case that leaves something behind for the next case of its process:
// a top-level widget, a deferred deletion posted while the posted ones were
// sent, a process anywhere in the program's tree (running, or an unreaped
// child), a changed environment, a registered pause-end hook or input
// monitor, a socket file directly in the shared temporary folder that a
// process of the tree holds (kept ones too: killed with the program, a
// daemon leaves its socket there for good). The program adopts the orphans
// of its tree (TestMain), so a process whose parent has exited is still
// seen; the check reaps those that end (see reapAdoptedOrphans in the
// source). A sanitizer's symbolizer, the program's own or one a child left
// to it, is never reported. It looks from before the fixture is built to
// after it is destroyed, so what a fixture's members own is gone by then,
// and it blames a case only for what the case added. The process-wide
// handlers a case may install (SIGTERM and SIGINT, Qt's message handler) are
// put back as they were. Installed once per test program as a listener
// (TestMain).
class LeftoverCheck final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

    // A child, or a variable, that the process keeps for all its cases on
    // purpose: its private session bus and keyring. Never reported, nor is
    // anything the child starts.
    static void keepForProcess(pid_t child);
    static void keepVariableForProcess(const std::string& name);
    // A kept child was stopped and reaped; its pid may come back as another's.
    static void forgetKept(pid_t child);

private:
    void restoreHandlers();
    std::vector<std::string> leftDeletions() const;
    std::vector<std::string> leftWidgets() const;
    std::vector<std::string> leftProcesses(const std::vector<LeftoverProcess>& tree) const;
    std::vector<std::string> leftEnvironment() const;
    std::vector<std::string> leftRegistrations() const;
    std::vector<std::string> leftSockets(const std::vector<LeftoverProcess>& tree) const;

    std::vector<QPointer<QWidget>> widgets_;
    // The processes of the program's tree at the case's start, by pid and start time.
    std::set<std::pair<pid_t, unsigned long long>> processes_;
    std::map<std::string, std::string> environment_;
    // The socket files in the shared temporary folder held at the case's start, by path.
    std::map<std::string, pid_t> temporarySockets_;
    size_t pauseEndHooks_ = 0;
    size_t inputMonitors_ = 0;
    std::map<int, struct sigaction> signalActions_;
    QtMessageHandler messageHandler_ = nullptr;
};

}  // namespace vantoro::testing
