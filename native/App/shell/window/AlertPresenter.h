#pragma once

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vantoro::shell {

// One modal question to the owner: a message, an informative text and the
// buttons, the first being the default.
struct Alert {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;

    bool operator==(const Alert&) const = default;
};

// Shows alerts and answers whether the owner chose the first button; every
// confirmation of the pairing and setup actions goes through one, so tests
// can answer them. Main thread only.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Blocks in the alert's own event loop until it is answered.
    virtual bool choosesFirst(QWidget* parent, const Alert& alert) = 0;

    // The application-modal message box.
    static std::shared_ptr<AlertPresenter> messageBox();
};

}  // namespace vantoro::shell
