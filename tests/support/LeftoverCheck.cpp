#include "tests/support/LeftoverCheck.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <sstream>

#include <QApplication>
#include <QEvent>

#include "platform/mac/EventMonitors.h"
#include "platform/tasks/PauseEndHooks.h"

extern char** environ;

namespace vantoro::testing {

// A process as /proc shows it: its parent now, its state and its start time
// (which tells a pid taken again by a later process from the one seen before).
struct LeftoverProcess {
    pid_t pid;
    pid_t parent;
    char state;
    unsigned long long started;
    std::string stat;
};

namespace {

constexpr int kRestoredSignals[] = {SIGTERM, SIGINT};

std::set<pid_t>& keptChildren() {
    static std::set<pid_t> children;
    return children;
}

std::set<std::string>& keptVariables() {
    static std::set<std::string> names;
    return names;
}

std::string describeLeftoverObject(const QObject& object) {
    std::string text = object.metaObject()->className();
    if (!object.objectName().isEmpty()) text += " \"" + object.objectName().toStdString() + "\"";
    return text;
}

// Names the objects whose deferred deletion is delivered while it is installed.
class DeferredDeletionRecorder final : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete) deleted.push_back(describeLeftoverObject(*target));
        return false;
    }
    std::vector<std::string> deleted;
};

// A process seen at some look, by pid and start time.
using SeenProcess = std::pair<pid_t, unsigned long long>;

// The processes of this program's tree seen under a parent other than this
// program: those it may later adopt. Shared by every check of the program.
std::set<SeenProcess>& seenUnderAnother() {
    static std::set<SeenProcess> seen;
    return seen;
}

// The name the kernel gives a process, running or ended: its program file's
// name, cut at 15 bytes.
std::string leftoverName(const std::string& stat) {
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    return open < close ? stat.substr(open + 1, close - open - 1) : std::string("?");
}

std::string leftoverCommandLine(pid_t pid, const std::string& stat) {
    // A child that ends meanwhile fails the read with ESRCH: an
    // istreambuf_iterator would throw it, the stream's insertion does not.
    std::ifstream in(std::filesystem::path("/proc") / std::to_string(pid) / "cmdline", std::ios::binary);
    std::ostringstream read;
    if (in) read << in.rdbuf();
    std::string command = read.str();
    std::replace(command.begin(), command.end(), '\0', ' ');
    while (!command.empty() && command.back() == ' ') command.pop_back();
    // A zombie has no command line left.
    return command.empty() ? leftoverName(stat) : command;
}

std::optional<LeftoverProcess> leftoverProcess(pid_t pid, std::string stat) {
    // The command name in parentheses may hold spaces and parentheses itself.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    LeftoverProcess process{pid, 0, '?', 0, std::move(stat)};
    if (!(fields >> process.state >> process.parent)) return std::nullopt;
    // The start time is the 22nd field; the state was the 3rd, the parent the 4th.
    std::string skipped;
    for (int field = 5; field < 22 && fields >> skipped; ++field) {
    }
    if (!(fields >> process.started)) return std::nullopt;
    return process;
}

// Every process in this program's tree, zombies included: those whose chain of
// parents leads to this program. A process that ends between the reads may
// cut a chain; its descendants then have a new parent and count at the next look.
std::vector<LeftoverProcess> leftoverDescendants() {
    std::map<pid_t, LeftoverProcess> all;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry->path() / "stat");
        std::string stat;
        std::getline(in, stat);
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (auto process = leftoverProcess(pid, std::move(stat))) all.emplace(pid, std::move(*process));
    }
    const pid_t self = ::getpid();
    std::vector<LeftoverProcess> descendants;
    for (const auto& [pid, process] : all) {
        // A chain never holds more links than there are processes; the bound
        // guards against a cycle read from pids taken again meanwhile.
        pid_t parent = process.parent;
        for (size_t links = 0; parent != self && links < all.size(); ++links) {
            const auto up = all.find(parent);
            if (up == all.end()) break;
            parent = up->second.parent;
        }
        if (parent == self && pid != self) descendants.push_back(process);
    }
    return descendants;
}

// The sanitizer runtime's symbolizer, which it starts at its first report (or
// the first one it must match against its suppressions) and keeps for the
// rest of its process: this program's own, or a child program's that this
// program adopted when that child ended, often on the report itself. Told by
// the kernel's name for it, which a zombie keeps and which is the same for
// every version and folder it may be started from ("llvm-symbolizer-14" is
// cut to it).
bool sanitizerSymbolizer(const LeftoverProcess& process) { return leftoverName(process.stat) == "llvm-symbolizer"; }

// Whether `process` is a kept one or lies below one (a kept daemon's own children).
bool keptOrBelowKept(const LeftoverProcess& process, const std::vector<LeftoverProcess>& descendants) {
    const pid_t self = ::getpid();
    pid_t pid = process.pid;
    for (size_t links = 0; pid != self && links <= descendants.size(); ++links) {
        if (keptChildren().count(pid)) return true;
        const auto up =
            std::find_if(descendants.begin(), descendants.end(), [pid](const LeftoverProcess& other) { return other.pid == pid; });
        if (up == descendants.end()) return false;
        pid = up->parent;
    }
    return false;
}

// The program is a child subreaper (TestMain), so an orphan in its tree comes
// to it rather than to init, and nothing else will reap it once it ends. It
// is told from a child the program started itself, which the program's own
// code may still wait for, by having been seen at an earlier look under
// another parent: only such zombies are reaped here, at a look between
// cases, never while a case runs. An orphan adopted and ended between two
// looks cannot be told apart, and is reported as an unreaped child; but a
// sanitizer's symbolizer, which no code here waits for, is reaped whenever it
// ended.
std::vector<LeftoverProcess> reapAdoptedOrphans(std::vector<LeftoverProcess> descendants) {
    const pid_t self = ::getpid();
    std::set<SeenProcess>& seen = seenUnderAnother();
    std::set<SeenProcess> present;
    std::erase_if(descendants, [&](const LeftoverProcess& process) {
        const SeenProcess key{process.pid, process.started};
        if (process.parent != self) {
            seen.insert(key);
        } else if (process.state == 'Z' && (seen.count(key) || sanitizerSymbolizer(process)) &&
                   ::waitpid(process.pid, nullptr, WNOHANG) == process.pid) {
            return true;
        }
        present.insert(key);
        return false;
    });
    // A process gone, or reaped just now, may pass its pid on.
    std::erase_if(seen, [&present](const SeenProcess& process) { return !present.count(process); });
    return descendants;
}

// The processes of this program's tree, but the adopted orphans that ended, reaped.
std::vector<LeftoverProcess> leftoverProcessesAfterReaping() { return reapAdoptedOrphans(leftoverDescendants()); }

// The socket files directly in the shared temporary folder that this program
// or a process of its `tree` (kept ones included) holds open, each with one
// holder. A daemon killed with the program never removes its socket: the
// file would stay there for good. Folders inside it are no concern, their
// owners remove them. Only the sockets in that folder are looked for in the
// processes' descriptors.
std::map<std::string, pid_t> heldTemporarySockets(const std::vector<LeftoverProcess>& tree) {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    std::map<unsigned long long, std::string> candidates;  // by inode
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        // Num RefCount Protocol Flags Type St Inode Path; an abstract or unbound socket has no file.
        std::istringstream fields(line);
        std::string skipped;
        unsigned long long inode = 0;
        std::string path;
        for (int field = 0; field < 6; ++field) fields >> skipped;
        if (!(fields >> inode >> path) || path.starts_with('@')) continue;
        if (std::filesystem::path(path).parent_path() == temporary) candidates.emplace(inode, path);
    }
    std::map<std::string, pid_t> held;
    if (candidates.empty()) return held;
    std::vector<pid_t> pids{::getpid()};
    for (const LeftoverProcess& process : tree) pids.push_back(process.pid);
    for (const pid_t pid : pids) {
        std::error_code error;
        const auto fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
        for (std::filesystem::directory_iterator entry(fds, error), end; !error && entry != end; entry.increment(error)) {
            std::error_code unreadable;
            const std::string target = std::filesystem::read_symlink(entry->path(), unreadable).string();
            if (unreadable || !target.starts_with("socket:[")) continue;
            const auto candidate = candidates.find(std::stoull(target.substr(8)));
            if (candidate != candidates.end()) held.emplace(candidate->second, pid);
        }
    }
    return held;
}

std::map<std::string, std::string> leftoverEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        variables[text.substr(0, equals)] = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    }
    return variables;
}

}  // namespace

void LeftoverCheck::keepForProcess(pid_t child) { keptChildren().insert(child); }

void LeftoverCheck::keepVariableForProcess(const std::string& name) { keptVariables().insert(name); }

void LeftoverCheck::forgetKept(pid_t child) { keptChildren().erase(child); }

void LeftoverCheck::OnTestStart(const ::testing::TestInfo&) {
    widgets_.clear();
    for (QWidget* widget : QApplication::topLevelWidgets()) widgets_.emplace_back(widget);
    processes_.clear();
    const std::vector<LeftoverProcess> tree = leftoverProcessesAfterReaping();
    for (const LeftoverProcess& process : tree) processes_.insert({process.pid, process.started});
    environment_ = leftoverEnvironment();
    temporarySockets_ = heldTemporarySockets(tree);
    pauseEndHooks_ = platform::PauseEndHooks::registeredCount();
    inputMonitors_ = platform::EventMonitors::installedCount();
    for (const int signal : kRestoredSignals) sigaction(signal, nullptr, &signalActions_[signal]);
    messageHandler_ = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(messageHandler_);
}

void LeftoverCheck::OnTestEnd(const ::testing::TestInfo&) {
    restoreHandlers();
    // Deletions first: a window closed for deletion or a deleted owner is no leftover.
    std::vector<std::vector<std::string>> found{leftDeletions(), leftWidgets()};
    const std::vector<LeftoverProcess> tree = leftoverProcessesAfterReaping();
    found.insert(found.end(), {leftProcesses(tree), leftEnvironment(), leftRegistrations(), leftSockets(tree)});
    for (const auto& kind : found) {
        for (const std::string& leftover : kind) ADD_FAILURE() << "The case left " << leftover << " for the next case";
    }
}

void LeftoverCheck::restoreHandlers() {
    for (const auto& [signal, action] : signalActions_) sigaction(signal, &action, nullptr);
    qInstallMessageHandler(messageHandler_);
}

// The deletions the case posted are sent, as its event loop's next turn would
// send them; one posted while they were sent (a destructor deleting something
// later) is one no turn of the case took in. Sent too, so it meets no later case.
std::vector<std::string> LeftoverCheck::leftDeletions() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DeferredDeletionRecorder recorder;
    QCoreApplication::instance()->installEventFilter(&recorder);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::instance()->removeEventFilter(&recorder);
    std::vector<std::string> left;
    for (const std::string& object : recorder.deleted) left.push_back("a deferred deletion of " + object);
    return left;
}

std::vector<std::string> LeftoverCheck::leftWidgets() const {
    std::vector<std::string> left;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const bool before = std::any_of(widgets_.begin(), widgets_.end(), [widget](const auto& old) { return old == widget; });
        if (before) continue;
        std::string text = "a top-level " + describeLeftoverObject(*widget);
        if (!widget->windowTitle().isEmpty()) text += " titled \"" + widget->windowTitle().toStdString() + "\"";
        left.push_back(text + (widget->isVisible() ? " (shown)" : " (hidden)"));
    }
    return left;
}

std::vector<std::string> LeftoverCheck::leftProcesses(const std::vector<LeftoverProcess>& descendants) const {
    std::vector<std::string> left;
    const pid_t self = ::getpid();
    for (const LeftoverProcess& process : descendants) {
        if (processes_.count({process.pid, process.started}) || keptOrBelowKept(process, descendants) ||
            sanitizerSymbolizer(process)) {
            continue;
        }
        const std::string command = leftoverCommandLine(process.pid, process.stat);
        const std::string how = process.state == 'Z' ? "an unreaped " : "a running ";
        const std::string kind = process.parent == self ? "child process " : "descendant process ";
        std::string text = how + kind + std::to_string(process.pid) + " (" + command + ")";
        if (process.parent != self) text += " under " + std::to_string(process.parent);
        left.push_back(text);
    }
    return left;
}

std::vector<std::string> LeftoverCheck::leftEnvironment() const {
    std::vector<std::string> left;
    const auto now = leftoverEnvironment();
    for (const auto& [name, value] : now) {
        if (keptVariables().count(name)) continue;
        const auto before = environment_.find(name);
        if (before == environment_.end()) {
            left.push_back("the environment variable " + name + " set to \"" + value + "\"");
        } else if (before->second != value) {
            left.push_back("the environment variable " + name + " changed from \"" + before->second + "\" to \"" + value + "\"");
        }
    }
    for (const auto& [name, value] : environment_) {
        if (!now.count(name) && !keptVariables().count(name)) left.push_back("the environment variable " + name + " unset");
    }
    return left;
}

std::vector<std::string> LeftoverCheck::leftSockets(const std::vector<LeftoverProcess>& tree) const {
    std::vector<std::string> left;
    for (const auto& [path, holder] : heldTemporarySockets(tree)) {
        if (temporarySockets_.count(path)) continue;
        left.push_back("a socket " + path + " in the shared temporary folder held by process " + std::to_string(holder) + " (" +
                       leftoverCommandLine(holder, "") + "), which a kill leaves behind");
    }
    return left;
}

std::vector<std::string> LeftoverCheck::leftRegistrations() const {
    std::vector<std::string> left;
    if (const size_t hooks = platform::PauseEndHooks::registeredCount(); hooks > pauseEndHooks_) {
        left.push_back(std::to_string(hooks - pauseEndHooks_) + " pause-end hook(s) registered");
    }
    if (const size_t monitors = platform::EventMonitors::installedCount(); monitors > inputMonitors_) {
        left.push_back(std::to_string(monitors - inputMonitors_) + " input-event monitor(s) installed");
    }
    return left;
}

}  // namespace vantoro::testing
