#pragma once

#include <optional>

#include <QCoreApplication>
#include <QEvent>

#include "native/App/shell/AppDelegate.h"

namespace vantoro::testing {

// Whether the delegate's Start checks, capture task, disabled notice and
// launch's device details request have all ended or never began: one still
// waiting on the website or the helper would resume into a delegate the test
// has already destroyed, or leave its deadline pending on the test's clock.
inline bool delegateTasksFinished(const shell::AppDelegate& delegate) {
    const auto finished = [](const std::optional<shell::ShellTask>& task) { return !task || task->isFinished(); };
    return finished(delegate.captureTask()) && finished(delegate.disabledNotice()) && finished(delegate.accessIntent()) &&
           finished(delegate.pairingApproval().deviceDetails());
}

// Once a delegate is destroyed: the tasks it cancelled resume once more from
// posted events, and the widgets it closed are deleted later. Both happen now,
// before the next test can meet them.
inline void finishDestroyedDelegate() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vantoro::testing
