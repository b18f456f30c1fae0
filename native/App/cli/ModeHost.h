#pragma once

#include <functional>

#include <QCoro/QCoroTask>

namespace vantoro::cli {

// A mode's body: runs the mode and answers the process's exit status.
using ModeBody = std::function<QCoro::Task<int>()>;
using BlockingModeBody = std::function<int()>;

// How the entry runs a mode body. Each host returns the status the body
// answered once its loop has ended; a body that throws ends with status 1
// and the error on standard error.
namespace ModeHost {

// The application set up without any user interface of its own (the
// prohibited activation policy: no window, no tray icon, no display needed);
// the body starts as a main-thread task once the event loop runs.
int prohibitedApplication(int& argc, char** argv, ModeBody body);
// No application object: the body runs on a thread of its own while the
// main thread serves the main queue.
int dispatchMain(int& argc, char** argv, BlockingModeBody body);
// No application object: the body runs as a main-thread task under the bare
// event loop.
int runLoop(int& argc, char** argv, ModeBody body);

}  // namespace ModeHost
}  // namespace vantoro::cli
