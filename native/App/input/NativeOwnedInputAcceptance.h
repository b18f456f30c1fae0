#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "native/App/input/AcceptanceExit.h"
#include "native/App/input/AcceptanceResultFile.h"
#include "native/App/input/AcceptanceTextView.h"
#include "native/App/input/ClipboardSnapshot.h"
#include "native/App/input/InputController.h"
#include "native/App/input/PasteStage.h"
#include "platform/types/SyntheticEvent.h"

namespace vantoro::input {

// The input acceptance self-test: drives a real InputController against a
// text view in a window of its own, the way a connected browser would, and
// waits after every action until the view shows exactly the expected text
// and selection. It never touches Spaces, displays or capture. The run ends
// the process itself with its result, except while it holds the user's
// clipboard in memory: then the process stays until the user chooses.
class NativeOwnedInputAcceptance : public QObject {
public:
    // Runs the self-test as the regular application; never returns.
    [[noreturn]] static void run(int& argc, char** argv, AcceptanceResultFile output, PasteStage paste);

    explicit NativeOwnedInputAcceptance(AcceptanceResultFile output);
    ~NativeOwnedInputAcceptance() override;

    // The test; ends the process with 0 or 1, or returns while the
    // clipboard hold is shown.
    QCoro::Task<void> perform(PasteStage paste);
    // This process is trusted, in front, its window key and its text view the
    // first responder.
    bool ownsFocus() const;

    // The fixture window may close only while no clipboard copy is held.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text the paste stage starts from, the last typed step's.
    static constexpr std::u16string_view kBeforePaste = u"e\u0301🙂中";

    void buildFixture(PasteStage paste);
    void installStandardEditMenu(PasteStage paste);
    QCoro::Task<void> waitForFocus();
    QCoro::Task<void> runSteps();
    QCoro::Task<void> settle(const std::u16string& expected, int location, int length);
    void chord(const std::vector<std::string>& codes);
    void type(const std::string& text);
    void requireArrowFlags() const;
    void requireFocus() const;
    void postObserved(const platform::SyntheticEvent& event);
    // Hands the keyboard events the window server delivered since the last
    // look to a menu item's key equivalent or to the first responder.
    void dispatchDeliveredKeys();
    bool performKeyEquivalent(const platform::DeliveredKeyEvent& event);
    void snapshot(const std::string& name);
    // The text view's text as a step records it: its UTF-16 units, except
    // after the paste stage wrote its marker, when a text that is neither
    // the text before the paste nor that text with the marker pasted is
    // someone else's clipboard: only that the paste did not match and its
    // length are recorded.
    void recordText(nlohmann::json& step, const std::u16string& shown) const;
    void writeResult(bool success, const std::optional<std::string>& error);
    // A failure path's line: its own write error has nowhere to go.
    void writeResultIgnoringErrors(bool success, const std::string& error);
    // Flushes what was printed and ends the process at once, leaving the
    // event loop and every destructor behind.
    [[noreturn]] static void endProcess(AcceptanceExit status);
    [[noreturn]] void finish();
    // The failure path; returns only when the clipboard hold is shown.
    void fail(const std::string& error);

    // The paste stage and the clipboard it borrows (NativeOwnedInputAcceptanceClipboard.cpp).
    QCoro::Task<void> runPasteStage();
    // kBeforePaste with the marker pasted at its end.
    std::u16string textAfterPaste() const;
    void saveClipboard();
    // Writes the saved copy back only when nothing but this test wrote the
    // pasteboard since its marker; throws AcceptanceHeld clipboardChanged otherwise.
    void restoreClipboard();
    void writeSavedClipboard();
    void presentClipboardHold();
    // Tab moves the keyboard focus among the hold's controls and Space
    // presses the focused button; true when the event was one of those.
    bool performHoldKey(const platform::DeliveredKeyEvent& event);
    [[noreturn]] void explicitlyKeepCurrentClipboard();
    void explicitlyRestoreSavedClipboard();

    QPointer<QWidget> window_;
    QPointer<AcceptanceTextView> text_;
    std::unique_ptr<InputController> input_;
    nlohmann::json steps_ = nlohmann::json::array();
    nlohmann::json keys_ = nlohmann::json::array();
    nlohmann::json posted_ = nlohmann::json::array();
    nlohmann::json responderActions_ = nlohmann::json::array();
    // The Edit menu's items by the virtual key code of their key equivalent.
    std::map<uint16_t, QAction*> keyEquivalents_;
    uint64_t lastDelivered_ = 0;
    uint64_t deliveryHook_ = 0;
    std::optional<ClipboardSnapshot> originalClipboard_;
    std::optional<int64_t> clipboardCount_;
    std::optional<std::string> clipboardMarker_;
    bool holdShown_ = false;
    bool clipboardAttempted_ = false;
    bool clipboardWasRestored_ = false;
    AcceptanceResultFile output_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantoro::input
