#include "native/App/input/AcceptanceTextView.h"

#include <QKeyEvent>

namespace vantoro::input {

void AcceptanceTextView::selectAll() {
    QPlainTextEdit::selectAll();
    if (actionObserved) actionObserved("selectAll:");
}

void AcceptanceTextView::paste() {
    QPlainTextEdit::paste();
    if (actionObserved) actionObserved("paste:");
}

void AcceptanceTextView::keyPressEvent(QKeyEvent* event) {
    QPlainTextEdit::keyPressEvent(event);
    // The native key code and modifiers are what the window server delivered.
    const int64_t type = event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt ||
                                 event->key() == Qt::Key_Meta
                             ? 12
                             : 10;
    if (observed) observed(event->nativeVirtualKey(), type, event->nativeModifiers());
}

}  // namespace vantoro::input
