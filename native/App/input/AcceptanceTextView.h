#pragma once

#include <functional>
#include <string>

#include <QPlainTextEdit>

namespace vantoro::input {

// The self-test's plain text view: tells the test about every key event it
// handled and every responder action it performed, after the standard
// handling ran.
class AcceptanceTextView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The key event's virtual key code, its type (10 key down, 12 modifier
    // change) and its raw modifier flags.
    std::function<void(int64_t code, int64_t type, int64_t flags)> observed;
    // "selectAll:" or "paste:".
    std::function<void(const std::string& action)> actionObserved;

    void selectAll();
    void paste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vantoro::input
