// The diagnostics checkbox, which switches local and remote diagnostics together.

#include <QCheckBox>

#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/files/UserDefaults.h"

namespace vantoro::shell {
namespace {

constexpr const char* kEnabledText =
    "Numeric failure reports are enabled. Reports contain no images, typed text, clipboard or credentials and wait "
    "locally if delivery is unavailable.";

}  // namespace

void AppDelegate::toggleLocalDiagnostics(QCheckBox* sender) {
    diagnosticSave_->noteCheckboxChanged();
    const bool on = sender && sender->isChecked();
    auto defaults = platform::UserDefaults::standard();
    DiagnosticPreference::store(defaults, on);
    captureDiagnostics().enableLocalDiagnostics(on);
    remoteDiagnostics_->setEnabled(on);
    mainWindow_.showDiagnosticFeedback(on ? kEnabledText : diagnosticsOffText);
    refreshUI();
}

}  // namespace vantoro::shell
