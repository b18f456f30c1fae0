#include "platform/tasks/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vantoro::platform::MainQueue {

void async(std::function<void()> block) {
    auto* application = QCoreApplication::instance();
    if (!application) return;  // no event loop any more: the application is ending
    QMetaObject::invokeMethod(application, std::move(block), Qt::QueuedConnection);
}

}  // namespace vantoro::platform::MainQueue
