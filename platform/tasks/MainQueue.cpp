#include "platform/tasks/MainQueue.h"

#include <QCoreApplication>

#include "platform/tasks/WorkReceiver.h"

namespace vantoro::platform::MainQueue {
namespace {

WorkReceiver& mainThreadReceiver() {
    static WorkReceiver& receiver = WorkReceiver::createOnMainThread();
    return receiver;
}

}  // namespace

void async(std::function<void()> block) {
    if (!QCoreApplication::instance()) return;  // no event loop any more: the application is ending
    mainThreadReceiver().post(std::move(block));
}

}  // namespace vantoro::platform::MainQueue
