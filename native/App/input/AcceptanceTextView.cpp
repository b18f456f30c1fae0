#include "native/App/input/AcceptanceTextView.h"

#include "platform/mac/SystemPasteboard.h"
#include "platform/types/EventFlags.h"

namespace vantoro::input {
namespace {

constexpr uint16_t kLeftArrow = 123;
constexpr uint16_t kRightArrow = 124;
constexpr uint16_t kDeleteBackward = 51;
constexpr uint16_t kDeleteForward = 117;
using platform::EventFlags::command;
using platform::EventFlags::option;
using platform::EventFlags::shift;

}  // namespace

void AcceptanceTextView::keyDown(const platform::DeliveredKeyEvent& event) {
    interpret(event);
    notify(event);
}

void AcceptanceTextView::flagsChanged(const platform::DeliveredKeyEvent& event) { notify(event); }

void AcceptanceTextView::selectAll() {
    QPlainTextEdit::selectAll();
    if (actionObserved) actionObserved("selectAll:");
}

void AcceptanceTextView::paste() {
    if (const auto text = platform::SystemPasteboard::string()) insertText(QString::fromStdString(*text).toStdU16String());
    if (actionObserved) actionObserved("paste:");
}

void AcceptanceTextView::copy() {
    const std::string selected = textCursor().selectedText().toStdString();
    if (selected.empty()) return;
    platform::SystemPasteboard::clearContents();
    platform::SystemPasteboard::writeObjects(
        {{{{platform::SystemPasteboard::plainTextType, {selected.begin(), selected.end()}}}}});
}

void AcceptanceTextView::cut() {
    if (!textCursor().hasSelection()) return;
    copy();
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void AcceptanceTextView::notify(const platform::DeliveredKeyEvent& event) {
    if (observed) observed(event.keyCode, static_cast<int64_t>(event.type), static_cast<int64_t>(event.flags));
}

// The system's standard bindings for the keys a plain text view edits with;
// a Command key that no menu item took does nothing here.
void AcceptanceTextView::interpret(const platform::DeliveredKeyEvent& event) {
    if (event.flags & command) return;
    if (!event.text.empty()) return insertText(event.text);
    switch (event.keyCode) {
        case kLeftArrow: return moveHorizontally(QTextCursor::Left, event.flags);
        case kRightArrow: return moveHorizontally(QTextCursor::Right, event.flags);
        case kDeleteBackward: return deleteBackward(event.flags);
        case kDeleteForward: return deleteForward();
        default: return;
    }
}

// Moves by one whole character; with Shift the selection grows, without it
// a selection collapses to its start or end first.
void AcceptanceTextView::moveHorizontally(QTextCursor::MoveOperation direction, uint64_t flags) {
    QTextCursor cursor = textCursor();
    if (flags & shift) {
        cursor.movePosition(direction, QTextCursor::KeepAnchor);
    } else if (cursor.hasSelection()) {
        const int edge = direction == QTextCursor::Left ? cursor.selectionStart() : cursor.selectionEnd();
        cursor.setPosition(edge);
    } else {
        cursor.movePosition(direction);
    }
    setTextCursor(cursor);
}

// Option deletes back to the start of the word.
void AcceptanceTextView::deleteBackward(uint64_t flags) {
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && (flags & option)) cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
    } else {
        cursor.deletePreviousChar();
    }
    setTextCursor(cursor);
}

void AcceptanceTextView::deleteForward() {
    QTextCursor cursor = textCursor();
    cursor.deleteChar();
    setTextCursor(cursor);
}

void AcceptanceTextView::insertText(const std::u16string& units) {
    QTextCursor cursor = textCursor();
    cursor.insertText(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())));
    setTextCursor(cursor);
}

}  // namespace vantoro::input
