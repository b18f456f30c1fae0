#pragma once

#include <functional>
#include <string>

#include <QPlainTextEdit>

#include "platform/mac/DeliveredKeyEvent.h"

namespace vantoro::input {

// The self-test's plain text view. It edits on the keyboard events the
// window server delivers, with the system's standard key bindings, and tells
// the test about every key event it handled and every responder action it
// performed, after the standard handling ran.
class AcceptanceTextView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The key event's virtual key code, its type (10 key down, 12 modifier
    // change) and its raw modifier flags.
    std::function<void(int64_t code, int64_t type, int64_t flags)> observed;
    // "selectAll:" or "paste:".
    std::function<void(const std::string& action)> actionObserved;

    void keyDown(const platform::DeliveredKeyEvent& event);
    void flagsChanged(const platform::DeliveredKeyEvent& event);
    void selectAll();
    // The standard edit actions over the general pasteboard: paste inserts
    // its plain text at the selection; copy and cut put the selected text
    // there as one plain-text item.
    void paste();
    void copy();
    void cut();

private:
    void interpret(const platform::DeliveredKeyEvent& event);
    void moveHorizontally(QTextCursor::MoveOperation direction, uint64_t flags);
    void deleteBackward(uint64_t flags);
    void deleteForward();
    void insertText(const std::u16string& units);
    void notify(const platform::DeliveredKeyEvent& event);
};

}  // namespace vantoro::input
