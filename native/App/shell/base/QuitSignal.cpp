#include "native/App/shell/base/QuitSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace vantoro::shell {
namespace {

int requestPipe[2] = {-1, -1};

// A signal handler may only write: the request is read on the main thread.
void noteRequest(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(requestPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignal::QuitSignal() {
    if (pipe2(requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(requestPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readRequests(); });
    struct sigaction action {};
    action.sa_handler = noteRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QuitSignal::~QuitSignal() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void QuitSignal::setHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    for (; pending_ > 0 && handler_; --pending_) handler_();
}

void QuitSignal::readRequests() {
    char bytes[64];
    ssize_t got = 0;
    while ((got = read(requestPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (handler_) {
                handler_();
            } else {
                ++pending_;
            }
        }
    }
}

}  // namespace vantoro::shell
