#include "native/App/input/NativeOwnedInputAcceptance.h"

#include <chrono>

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include "native/App/input/AcceptanceHeld.h"
#include "platform/encoding/Uuid.h"
#include "platform/mac/SystemPasteboard.h"
#include "platform/types/EventFlags.h"
#include "platform/types/EventType.h"

namespace vantoro::input {
namespace {

namespace Pasteboard = platform::SystemPasteboard;

constexpr int kContentHeight = 400;
constexpr uint16_t kTab = 48;
constexpr uint16_t kSpace = 49;
constexpr auto kKeyPoll = std::chrono::milliseconds(20);

// A frame given from the bottom-left corner of the window's content, as the
// hold's layout is written, in the toolkit's top-down coordinates.
QRect contentFrame(int x, int y, int width, int height) { return QRect(x, kContentHeight - y - height, width, height); }

std::u16string utf16(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

// "Vantoro-owned-", a fresh UUID and "-中🙂": 54 UTF-16 units no one else writes.
std::string newMarker() { return "Vantoro-owned-" + platform::Uuid::random().string() + "-中🙂"; }

}  // namespace

std::u16string NativeOwnedInputAcceptance::textAfterPaste() const {
    return std::u16string(kBeforePaste) + (clipboardMarker_ ? utf16(*clipboardMarker_) : std::u16string());
}

QCoro::Task<void> NativeOwnedInputAcceptance::runPasteStage() {
    requireFocus();
    saveClipboard();
    if (!clipboardCount_ || Pasteboard::changeCount() != *clipboardCount_) {
        originalClipboard_.reset();
        throw AcceptanceHeld(AcceptanceHeld::Case::clipboardChanged);
    }
    clipboardMarker_ = newMarker();
    clipboardAttempted_ = true;
    const CommitResult result = input_->commitClipboard(*clipboardMarker_, [this] { return ownsFocus(); });
    clipboardCount_ = Pasteboard::changeCount();
    // Refused wrote nothing, so there is nothing to restore; unknown may have
    // left the marker on the pasteboard, so the copy stays for the restore.
    if (result == CommitResult::refused) originalClipboard_.reset();
    if (result != CommitResult::injected) throw AcceptanceHeld(AcceptanceHeld::Case::unsafe);
    const std::u16string pasted = textAfterPaste();
    co_await settle(pasted, static_cast<int>(pasted.size()), 0);
    snapshot("production clipboard Cmd V actual insertion");
    restoreClipboard();
    snapshot("all original clipboard representations restored and byte-verified in RAM");
}

void NativeOwnedInputAcceptance::saveClipboard() {
    originalClipboard_ = ClipboardSnapshot::save();
    clipboardCount_ = originalClipboard_->changeCount();
}

void NativeOwnedInputAcceptance::restoreClipboard() {
    if (!originalClipboard_) return;
    const bool onlyOurs =
        clipboardCount_ && *clipboardCount_ == Pasteboard::changeCount() && Pasteboard::string() == clipboardMarker_;
    if (!onlyOurs) throw AcceptanceHeld(AcceptanceHeld::Case::clipboardChanged);
    writeSavedClipboard();
}

void NativeOwnedInputAcceptance::writeSavedClipboard() {
    if (!originalClipboard_) return;
    originalClipboard_->writeBack();
    originalClipboard_.reset();
    clipboardWasRestored_ = true;
}

void NativeOwnedInputAcceptance::presentClipboardHold() {
    auto* window = static_cast<QMainWindow*>(window_.data());
    if (!window || !text_) return;
    QWidget* content = window->centralWidget();
    window->setWindowTitle("Vantoro test FAILED — clipboard RAM snapshot retained");
    text_->setGeometry(contentFrame(14, 126, 622, 260));
    auto* label = new QLabel(
        "Clipboard changed or cleanup failed. No automatic overwrite. Choose explicitly before ending this failed test; "
        "original clipboard bytes remain only in RAM.",
        content);
    label->setWordWrap(true);
    label->setGeometry(contentFrame(14, 80, 622, 40));
    auto* keep = new QPushButton("Keep current clipboard; discard saved copy and end failed test", content);
    keep->setGeometry(contentFrame(14, 43, 622, 30));
    QObject::connect(keep, &QPushButton::clicked, this, [this] { explicitlyKeepCurrentClipboard(); });
    auto* restore = new QPushButton("Restore saved clipboard (replace current) and end failed test", content);
    restore->setGeometry(contentFrame(14, 8, 622, 30));
    QObject::connect(restore, &QPushButton::clicked, this, [this] { explicitlyRestoreSavedClipboard(); });
    for (QWidget* control : {static_cast<QWidget*>(label), static_cast<QWidget*>(keep), static_cast<QWidget*>(restore)}) {
        control->show();
    }
    holdShown_ = true;
    // No task pauses any more, so the keys the user presses are looked for here.
    auto* keys = new QTimer(this);
    QObject::connect(keys, &QTimer::timeout, this, [this] { dispatchDeliveredKeys(); });
    keys->start(kKeyPoll);
}

bool NativeOwnedInputAcceptance::performHoldKey(const platform::DeliveredKeyEvent& event) {
    if (event.type != platform::EventType::keyDown || event.flags & platform::EventFlags::command) return false;
    QWidget* focused = window_->focusWidget();
    if (event.keyCode == kTab) {
        QWidget* next = focused ? focused->nextInFocusChain() : nullptr;
        while (next && next != focused && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus))) {
            next = next->nextInFocusChain();
        }
        if (next) next->setFocus(Qt::TabFocusReason);
        return true;
    }
    auto* button = qobject_cast<QPushButton*>(focused);
    if (event.keyCode != kSpace || !button) return false;
    button->click();
    return true;
}

void NativeOwnedInputAcceptance::explicitlyKeepCurrentClipboard() {
    originalClipboard_.reset();
    snapshot("explicit choice kept current clipboard and discarded RAM backup");
    writeResultIgnoringErrors(false,
                              "Clipboard restoration was not accepted; current clipboard retained by explicit local choice.");
    endProcess(AcceptanceExit::failedRun);
}

void NativeOwnedInputAcceptance::explicitlyRestoreSavedClipboard() {
    try {
        writeSavedClipboard();
        snapshot("explicit choice restored saved clipboard");
        writeResult(false, "Test failed; original clipboard restored by explicit local choice.");
    } catch (const std::exception&) {
        if (window_) window_->setWindowTitle("Clipboard restore failed — RAM snapshot retained");
        return;
    }
    endProcess(AcceptanceExit::failedRun);
}

}  // namespace vantoro::input
