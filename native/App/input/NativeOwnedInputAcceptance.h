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

#include "native/App/input/AcceptanceResultFile.h"
#include "native/App/input/AcceptanceTextView.h"
#include "native/App/input/InputController.h"
#include "native/App/input/PasteStage.h"
#include "platform/types/SyntheticEvent.h"

namespace vantoro::input {

// The input acceptance self-test: drives a real InputController against a
// text view in a window of its own, the way a connected browser would, and
// waits after every action until the view shows exactly the expected text
// and selection. It never touches Spaces, displays or capture. The run ends
// the process itself with its result.
class NativeOwnedInputAcceptance : public QObject {
public:
    // Runs the self-test as the regular application; never returns.
    [[noreturn]] static void run(int& argc, char** argv, AcceptanceResultFile output, PasteStage paste);

    explicit NativeOwnedInputAcceptance(AcceptanceResultFile output);
    ~NativeOwnedInputAcceptance() override;

    // The test; ends the process with 0 or 1.
    QCoro::Task<void> perform(PasteStage paste);
    // This process is trusted, in front, its window key and its text view the
    // first responder.
    bool ownsFocus() const;

private:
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
    void writeResult(bool success, const std::optional<std::string>& error);
    [[noreturn]] void finish();
    [[noreturn]] void fail(const std::string& error);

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
    bool clipboardAttempted_ = false;
    bool clipboardWasRestored_ = false;
    AcceptanceResultFile output_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantoro::input
