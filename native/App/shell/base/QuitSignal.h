#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace vantoro::shell {

// The quit event of this system: SIGTERM and SIGINT ask the running
// application to quit the way its Quit item does, rather than ending it on
// the spot in the middle of a cleanup. Installed once, before the event loop
// starts, so a request that comes early waits for its handler instead of
// being lost.
class QuitSignal : public QObject {
    Q_OBJECT
public:
    QuitSignal();
    ~QuitSignal() override;

    // The handler of every later request; a request that came before it is
    // handed over now.
    void setHandler(std::function<void()> handler);

private:
    void readRequests();

    std::function<void()> handler_;
    QSocketNotifier* notifier_ = nullptr;
    int pending_ = 0;
};

}  // namespace vantoro::shell
