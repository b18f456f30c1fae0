#include "platform/tasks/WorkReceiver.h"

#include <QCoreApplication>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <sanitizer/tsan_interface.h>
#define VANTORO_THREAD_SANITIZER 1
#endif
#endif

namespace vantoro::platform {
namespace {

// The two ends of a hand-over, for ThreadSanitizer: what the posting thread
// did before it handed the work over happens before the work runs. Qt's
// queue orders them, but Qt is built without the sanitizer.
void handOver([[maybe_unused]] void* work) {
#ifdef VANTORO_THREAD_SANITIZER
    __tsan_release(work);
#endif
}

void takeOver([[maybe_unused]] void* work) {
#ifdef VANTORO_THREAD_SANITIZER
    __tsan_acquire(work);
#endif
}

}  // namespace

WorkReceiver& WorkReceiver::createOnMainThread() {
    auto* receiver = new WorkReceiver();
    receiver->moveToThread(QCoreApplication::instance()->thread());
    return *receiver;
}

class WorkReceiver::Work final : public QEvent {
public:
    explicit Work(std::function<void()> work) : QEvent(eventType()), work_(std::move(work)) {}
    // Also where the event is dropped unrun, on whichever thread drops it.
    ~Work() override { takeOver(this); }

    void run() {
        takeOver(this);
        if (work_) work_();
    }

private:
    std::function<void()> work_;
};

QEvent::Type WorkReceiver::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void WorkReceiver::post(std::function<void()> work) {
    auto* event = new Work(std::move(work));
    handOver(event);
    QCoreApplication::postEvent(this, event);  // takes the event, and frees it on this receiver's thread
}

bool WorkReceiver::event(QEvent* event) {
    takeOver(event);  // before even the type is read: the posting thread wrote it
    if (event->type() != eventType()) return QObject::event(event);
    static_cast<Work*>(event)->run();
    return true;
}

}  // namespace vantoro::platform
