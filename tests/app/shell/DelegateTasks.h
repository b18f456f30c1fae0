#pragma once

#include <optional>

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>

#include "native/App/pairing/MacHTTP.h"
#include "native/App/shell/AppDelegate.h"

namespace vantoro::testing {

// Whether the delegate's Start checks, capture task, disabled notice,
// launch's device details request and diagnostics drains have all ended or
// never began: one still waiting on the website or the helper would resume
// into a delegate the test has already destroyed, or leave its deadline
// pending on the test's clock; a drain still waiting when the process ends
// leaves its frames behind (every launch with a pairing stores a report).
inline bool delegateTasksFinished(const shell::AppDelegate& delegate) {
    const auto finished = [](const std::optional<shell::ShellTask>& task) { return !task || task->isFinished(); };
    return finished(delegate.captureTask()) && finished(delegate.disabledNotice()) && finished(delegate.accessIntent()) &&
           finished(delegate.pairingApproval().deviceDetails()) && delegate.remoteDiagnostics().idle();
}

// Whether every request of the process's website session has ended and its
// reply is gone. A detached task (the launch's requests, a diagnostics report)
// can still wait on one after its delegate is gone; it ends on the event loop,
// and a case that ends first leaves it to the next case, or as a leak to the
// end of the process.
inline bool websiteRequestsEnded() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return MacHTTP::session().findChildren<QNetworkReply*>().isEmpty();
}

// Once a delegate is destroyed: the tasks it cancelled resume once more from
// posted events, and the widgets it closed are deleted later. Both happen now,
// before the next test can meet them.
inline void finishDestroyedDelegate() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vantoro::testing
