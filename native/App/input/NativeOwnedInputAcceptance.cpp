#include "native/App/input/NativeOwnedInputAcceptance.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include "native/App/input/AcceptanceExit.h"
#include "native/App/input/AcceptanceHeld.h"
#include "platform/tasks/Clock.h"
#include "platform/types/EventFlags.h"
#include "platform/tasks/PauseEndHooks.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/OwnApplication.h"
#include "platform/mac/SyntheticEvents.h"

namespace vantoro::input {
namespace {

constexpr double kWaitSeconds = 2.0;
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr size_t kPostedLimit = 512;
constexpr size_t kPostedUnits = 64;
constexpr int64_t kArrowLeft = 123;
constexpr int64_t kKeyDown = 10;
constexpr int64_t kSecondaryFunction = 0x800000;
constexpr int64_t kNumericPad = 0x200000;
constexpr uint32_t kSourceStateField = 45;

double uptime() { return platform::Clock::current().uptimeSeconds(); }

nlohmann::json unitsOf(const std::u16string& text) {
    nlohmann::json units = nlohmann::json::array();
    for (const char16_t unit : text) units.push_back(static_cast<int>(unit));
    return units;
}

// One action of the fixed sequence and the state it must settle on.
struct Step {
    enum class Action { typeText, chordKeys };
    Action action;
    std::vector<std::string> arguments;
    std::u16string text;
    int caret;
    int selection;
    const char* snapshot;
};

const std::vector<Step>& sequence() {
    using A = Step::Action;
    static const std::vector<Step> steps = {
        {A::typeText, {"ABCDEF"}, u"ABCDEF", 6, 0, "production Unicode posting ASCII"},
        {A::chordKeys, {"ArrowLeft"}, u"ABCDEF", 5, 0, nullptr},
        {A::chordKeys, {"ArrowLeft"}, u"ABCDEF", 4, 0, "caret left twice"},
        {A::chordKeys, {"Backspace"}, u"ABCEF", 3, 0, "backspace"},
        {A::chordKeys, {"Delete"}, u"ABCF", 3, 0, "forward delete"},
        {A::typeText, {"中🙂"}, u"ABC中🙂F", 6, 0, "CJK and surrogate pair"},
        {A::chordKeys, {"ArrowLeft"}, u"ABC中🙂F", 4, 0, nullptr},
        {A::chordKeys, {"Backspace"}, u"ABC🙂F", 3, 0, "grapheme caret and delete"},
        {A::chordKeys, {"ShiftLeft", "ArrowLeft"}, u"ABC🙂F", 2, 1, nullptr},
        {A::typeText, {"X"}, u"ABX🙂F", 3, 0, "shift selection replacement"},
        {A::chordKeys, {"MetaLeft", "KeyA"}, u"ABX🙂F", 0, 6, nullptr},
        {A::typeText, {"e\u0301🙂中"}, u"e\u0301🙂中", 5, 0, "combining Unicode replacement"},
        {A::chordKeys, {"MetaLeft", "KeyA"}, u"e\u0301🙂中", 0, 5, nullptr},
        {A::typeText, {"one two"}, u"one two", 7, 0, nullptr},
        {A::chordKeys, {"AltLeft", "Backspace"}, u"one ", 4, 0, "modified word delete"},
        {A::chordKeys, {"MetaLeft", "KeyA"}, u"one ", 0, 4, nullptr},
        {A::typeText, {"e\u0301🙂中"}, u"e\u0301🙂中", 5, 0, nullptr},
    };
    return steps;
}

}  // namespace

void NativeOwnedInputAcceptance::endProcess(AcceptanceExit status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void NativeOwnedInputAcceptance::run(int& argc, char** argv, AcceptanceResultFile output, PasteStage paste) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    platform::OwnApplication::launch(platform::ActivationPolicy::regular);
    // The test object lives as long as the event loop, so the hold's buttons
    // still find it after perform() returned.
    NativeOwnedInputAcceptance test(std::move(output));
    QTimer::singleShot(0, &application, [&test, paste] { test.perform(paste); });
    application.exec();
    endProcess(AcceptanceExit::failedRun);
}

NativeOwnedInputAcceptance::NativeOwnedInputAcceptance(AcceptanceResultFile output) : output_(std::move(output)) {}

bool NativeOwnedInputAcceptance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && originalClipboard_) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

NativeOwnedInputAcceptance::~NativeOwnedInputAcceptance() {
    *alive_ = false;
    if (deliveryHook_) platform::PauseEndHooks::remove(deliveryHook_);
}

bool NativeOwnedInputAcceptance::ownsFocus() const {
    if (!platform::Accessibility::isProcessTrusted()) return false;
    if (!window_ || QApplication::activeWindow() != window_) return false;
    if (!text_ || window_->focusWidget() != text_) return false;
    const auto front = platform::FrontmostApplication::current();
    return front && front->pid && *front->pid == static_cast<int32_t>(::getpid());
}

void NativeOwnedInputAcceptance::installStandardEditMenu(PasteStage paste) {
    auto* bar = static_cast<QMainWindow*>(window_.data())->menuBar();
    bar->addMenu("Vantoro Input Fixture");
    auto* edit = bar->addMenu("Edit");
    // Command with the key; the action goes to the first responder.
    const auto item = [&](const char* title, uint16_t keyCode, Qt::Key key, void (AcceptanceTextView::*action)()) {
        keyEquivalents_[keyCode] = edit->addAction(title, QKeySequence(Qt::CTRL | key), [this, action] {
            if (text_ && window_ && window_->focusWidget() == text_) (text_.data()->*action)();
        });
    };
    if (paste == PasteStage::included) {
        item("Cut", 7, Qt::Key_X, &AcceptanceTextView::cut);
        item("Copy", 8, Qt::Key_C, &AcceptanceTextView::copy);
        item("Paste", 9, Qt::Key_V, &AcceptanceTextView::paste);
    }
    item("Select All", 0, Qt::Key_A, &AcceptanceTextView::selectAll);
}

void NativeOwnedInputAcceptance::dispatchDeliveredKeys() {
    for (const auto& event : platform::DeliveredKeyEvent::since(lastDelivered_)) {
        if (!text_ || !window_ || QApplication::activeWindow() != window_) continue;
        if (holdShown_ && performHoldKey(event)) continue;
        if (window_->focusWidget() != text_) continue;
        if (event.type == platform::EventType::flagsChanged) {
            text_->flagsChanged(event);
        } else if (event.type == platform::EventType::keyDown && !performKeyEquivalent(event)) {
            text_->keyDown(event);
        }
    }
}

bool NativeOwnedInputAcceptance::performKeyEquivalent(const platform::DeliveredKeyEvent& event) {
    if (!(event.flags & platform::EventFlags::command)) return false;
    const auto found = keyEquivalents_.find(event.keyCode);
    if (found == keyEquivalents_.end()) return false;
    found->second->trigger();
    return true;
}

void NativeOwnedInputAcceptance::buildFixture(PasteStage paste) {
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setGeometry(140, 160, 650, 400);
    window->setWindowTitle("Vantoro owned production-input acceptance");
    window->installEventFilter(this);
    window_ = window;
    installStandardEditMenu(paste);

    auto* content = new QWidget(window);
    window->setCentralWidget(content);
    auto* text = new AcceptanceTextView(content);
    text->setGeometry(14, 14, 622, 372);
    QFont font("monospace", 22);
    font.setStyleHint(QFont::Monospace);
    text->setFont(font);
    text->setAccessibleName("vantoro-production-input-fixture");
    std::weak_ptr<bool> alive = alive_;
    text->actionObserved = [this, alive](const std::string& action) {
        if (alive.lock()) responderActions_.push_back(action);
    };
    text->observed = [this, alive](int64_t code, int64_t type, int64_t flags) {
        if (alive.lock()) keys_.push_back({{"code", code}, {"type", type}, {"flags", flags}});
    };
    text_ = text;

    window->show();
    window->activateWindow();
    window->raise();
    text->setFocus();
    platform::OwnApplication::activateIgnoringOtherApps();
    deliveryHook_ = platform::PauseEndHooks::add([this] { dispatchDeliveredKeys(); });

    InputController::Operations operations;
    operations.authorized = [this, alive] { return alive.lock() && ownsFocus(); };
    operations.post = [this, alive](platform::SyntheticEvent event) {
        if (alive.lock()) postObserved(event);
    };
    input_ = std::make_unique<InputController>(std::move(operations));
}

void NativeOwnedInputAcceptance::postObserved(const platform::SyntheticEvent& event) {
    if (posted_.size() < kPostedLimit) {
        posted_.push_back({{"type", static_cast<int64_t>(event.type)},
                           {"code", event.keyCode},
                           {"flags", event.flags},
                           {"sourceState", event.integerField(kSourceStateField)},
                           {"utf16", unitsOf(event.text.substr(0, kPostedUnits))}});
    }
    platform::SyntheticEvents::post(event);
}

void NativeOwnedInputAcceptance::snapshot(const std::string& name) {
    const QString shown = text_ ? text_->toPlainText() : QString();
    const auto cursor = text_ ? text_->textCursor() : QTextCursor();
    const std::u16string units(reinterpret_cast<const char16_t*>(shown.utf16()), static_cast<size_t>(shown.size()));
    nlohmann::json step = {{"case", name},
                           {"caret", cursor.selectionStart()},
                           {"selectionLength", cursor.selectionEnd() - cursor.selectionStart()},
                           {"uptime", uptime()}};
    recordText(step, units);
    steps_.push_back(std::move(step));
}

void NativeOwnedInputAcceptance::recordText(nlohmann::json& step, const std::u16string& shown) const {
    if (!clipboardMarker_ || shown == kBeforePaste || shown == textAfterPaste()) {
        step["textUTF16"] = unitsOf(shown);
        return;
    }
    step["pasteMatched"] = false;
    step["pastedUTF16Length"] = shown.starts_with(kBeforePaste) ? shown.size() - kBeforePaste.size() : shown.size();
}

void NativeOwnedInputAcceptance::writeResult(bool success, const std::optional<std::string>& error) {
    nlohmann::json result = {
        {"format", "vantoro-owned-input-acceptance-v1"},
        {"success", success},
        {"scope", "production InputController to owned OS NSTextView; no transport or physical-phone acceptance"},
        {"steps", steps_},
        {"responderActions", responderActions_},
        {"ownKeyEvents", keys_},
        {"postedKeyEvents", posted_},
        {"clipboardTestAttempted", clipboardAttempted_},
        {"clipboardRestored", clipboardWasRestored_},
        {"clipboardRAMBackupRetained", originalClipboard_.has_value()},
        {"noSpaceOrDisplayAPIs", true},
    };
    if (error) result["error"] = *error;
    output_.append(result);
}

void NativeOwnedInputAcceptance::writeResultIgnoringErrors(bool success, const std::string& error) {
    try {
        writeResult(success, error);
    } catch (const std::exception&) {
        // The exit status, or the hold window, still tells the outcome.
    }
}

void NativeOwnedInputAcceptance::requireFocus() const {
    if (!ownsFocus()) throw AcceptanceHeld(AcceptanceHeld::Case::unsafe);
}

QCoro::Task<void> NativeOwnedInputAcceptance::waitForFocus() {
    const double start = uptime();
    while (!ownsFocus() && uptime() - start < kWaitSeconds) co_await platform::Clock::current().pause(kPoll);
    requireFocus();
}

QCoro::Task<void> NativeOwnedInputAcceptance::settle(const std::u16string& expected, int location, int length) {
    const double deadline = uptime() + kWaitSeconds;
    for (;;) {
        if (uptime() >= deadline) throw AcceptanceHeld(AcceptanceHeld::Case::timeout);
        requireFocus();
        const QString shown = text_->toPlainText();
        const auto cursor = text_->textCursor();
        const std::u16string units(reinterpret_cast<const char16_t*>(shown.utf16()), static_cast<size_t>(shown.size()));
        if (units == expected && cursor.selectionStart() == location &&
            cursor.selectionEnd() - cursor.selectionStart() == length) {
            co_return;
        }
        co_await platform::Clock::current().pause(kPoll);
    }
}

void NativeOwnedInputAcceptance::chord(const std::vector<std::string>& codes) {
    requireFocus();
    for (const auto& code : codes) {
        requireFocus();
        input_->apply({{"type", "key"}, {"code", code}, {"down", true}});
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        input_->apply({{"type", "key"}, {"code", *code}, {"down", false}});
    }
}

void NativeOwnedInputAcceptance::type(const std::string& text) {
    requireFocus();
    if (input_->commitText(text, [this] { return ownsFocus(); }) != CommitResult::injected) {
        throw AcceptanceHeld(AcceptanceHeld::Case::unsafe);
    }
}

void NativeOwnedInputAcceptance::requireArrowFlags() const {
    for (const auto& key : keys_) {
        const int64_t flags = key["flags"];
        if (key["code"] == kArrowLeft && key["type"] == kKeyDown && (flags & kSecondaryFunction) && (flags & kNumericPad)) return;
    }
    throw AcceptanceHeld(AcceptanceHeld::Case::unsafe);
}

QCoro::Task<void> NativeOwnedInputAcceptance::runSteps() {
    // An expired local operation: the commit asks, is refused and posts nothing.
    input_->commitText("MUST_NOT_APPEAR", [] { return false; });
    co_await platform::Clock::current().pause(kPoll);
    co_await settle(u"", 0, 0);
    snapshot("expired local operation refused without text");
    for (const auto& step : sequence()) {
        if (step.action == Step::Action::typeText)
            type(step.arguments.front());
        else
            chord(step.arguments);
        co_await settle(step.text, step.caret, step.selection);
        if (step.snapshot) snapshot(step.snapshot);
    }
    requireArrowFlags();
    snapshot("actual arrow Fn NumericPad flags observed");
}

QCoro::Task<void> NativeOwnedInputAcceptance::perform(PasteStage paste) {
    buildFixture(paste);
    std::optional<std::string> failure;
    try {
        co_await waitForFocus();
        co_await runSteps();
        if (paste == PasteStage::included) co_await runPasteStage();
        input_->release(true);
        writeResult(true, std::nullopt);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure) finish();
    fail(*failure);
}

void NativeOwnedInputAcceptance::finish() {
    if (window_) window_->close();
    endProcess(AcceptanceExit::passed);
}

void NativeOwnedInputAcceptance::fail(const std::string& error) {
    snapshot("failure actual text and caret");
    if (input_) input_->release(true);
    try {
        restoreClipboard();
    } catch (const AcceptanceHeld&) {
        writeResultIgnoringErrors(false,
                                  "Clipboard restoration held; process remains open with original RAM snapshot. Do not kill it.");
        presentClipboardHold();
        return;
    }
    writeResultIgnoringErrors(false, error);
    if (window_) window_->setWindowTitle("Vantoro owned input test failed");
    endProcess(AcceptanceExit::failedRun);
}

}  // namespace vantoro::input
