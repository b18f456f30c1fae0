#include "tests/support/LeftoverCheck.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <QApplication>
#include <QEvent>

#include "platform/mac/EventMonitors.h"
#include "platform/tasks/PauseEndHooks.h"

extern char** environ;

namespace vantoro::testing {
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

struct LeftoverChild {
    pid_t pid;
    char state;
    std::string command;
};

std::string leftoverCommandLine(const std::filesystem::path& process, const std::string& stat) {
    // A child that ends meanwhile fails the read with ESRCH: an
    // istreambuf_iterator would throw it, the stream's insertion does not.
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::ostringstream read;
    if (in) read << in.rdbuf();
    std::string command = read.str();
    std::replace(command.begin(), command.end(), '\0', ' ');
    while (!command.empty() && command.back() == ' ') command.pop_back();
    if (!command.empty()) return command;
    // A zombie has no command line left; its name is in its status line.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    return open < close ? stat.substr(open + 1, close - open - 1) : std::string("?");
}

// The processes whose parent is this one, zombies included.
std::vector<LeftoverChild> leftoverChildProcesses() {
    std::vector<LeftoverChild> children;
    const pid_t self = ::getpid();
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry->path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The command name in parentheses may hold spaces and parentheses itself.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = '?';
        pid_t parent = 0;
        if (!(fields >> state >> parent) || parent != self) continue;
        children.push_back({static_cast<pid_t>(std::stol(name)), state, leftoverCommandLine(entry->path(), stat)});
    }
    return children;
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
    children_.clear();
    for (const LeftoverChild& child : leftoverChildProcesses()) children_.insert(child.pid);
    environment_ = leftoverEnvironment();
    pauseEndHooks_ = platform::PauseEndHooks::registeredCount();
    inputMonitors_ = platform::EventMonitors::installedCount();
    for (const int signal : kRestoredSignals) sigaction(signal, nullptr, &signalActions_[signal]);
    messageHandler_ = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(messageHandler_);
}

void LeftoverCheck::OnTestEnd(const ::testing::TestInfo&) {
    restoreHandlers();
    // Deletions first: a window closed for deletion or a deleted owner is no leftover.
    std::vector<std::vector<std::string>> found{leftDeletions(), leftWidgets(), leftChildren(), leftEnvironment(),
                                                leftRegistrations()};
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

std::vector<std::string> LeftoverCheck::leftChildren() const {
    std::vector<std::string> left;
    for (const LeftoverChild& child : leftoverChildProcesses()) {
        if (children_.count(child.pid) || keptChildren().count(child.pid)) continue;
        // The sanitizer runtime's own symbolizer, started at its first report
        // (or the first one it must match against its suppressions) and kept
        // for the rest of the process.
        if (child.command.rfind("/usr/bin/llvm-symbolizer", 0) == 0) continue;
        const std::string how = child.state == 'Z' ? "an unreaped child process " : "a running child process ";
        left.push_back(how + std::to_string(child.pid) + " (" + child.command + ")");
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
