#pragma once

#include <functional>

#include <QEvent>
#include <QObject>

namespace vantoro::platform {

// Runs work posted to it on the thread it lives on, on a later turn of that
// thread's event loop, whichever thread posts. Unlike a queued call, the
// posted event is made, handed over, run and freed by code built here, so
// the ThreadSanitizer build sees the whole hand-over; Qt's own
// queue, which orders it, is invisible to that build.
class WorkReceiver final : public QObject {
public:
    // The type of the events post() sends, for QCoreApplication::sendPostedEvents.
    static QEvent::Type eventType();
    // A receiver on the application's main thread, kept for the life of the
    // process: posted work may still arrive while the application ends.
    static WorkReceiver& createOnMainThread();

    void post(std::function<void()> work);

protected:
    bool event(QEvent* event) override;

private:
    class Work;
};

}  // namespace vantoro::platform
