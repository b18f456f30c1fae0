// The diagnostics checkbox and the save of the local capture diagnostics.
// The file holds numbers only and is written nowhere but at the destination
// the owner chooses, with the bytes exported when the button was pressed.
#include <variant>

#include <QCheckBox>
#include <QPointer>

#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/diagnostics/DiagnosticSaveAvailability.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/DurableFile.h"
#include "platform/files/UserDefaults.h"

namespace vantoro::shell {
namespace {

constexpr const char* kEnabledText =
    "Numeric failure reports are enabled. Reports contain no images, typed text, clipboard or credentials and wait "
    "locally if delivery is unavailable.";
constexpr const char* kUnpreparedText = "Diagnostics could not be prepared. Nothing was saved.";
constexpr const char* kNoEvidenceText = "No capture or retained cleanup record is available.";
constexpr const char* kChangedText = "Capture changed while choosing a destination. Nothing was saved; save a fresh record.";
constexpr const char* kUnsavedText = "Diagnostics could not be saved. Try another destination.";
constexpr const char* kSavedText = "Diagnostics saved to your selected destination.";
constexpr size_t kExportLimit = 65'536;

const SavePanelRequest kSavePanel{
    "Vantoro-capture-diagnostics.json", "Save local capture diagnostics",
    "Numeric layout metadata only. No images or text. This exported file stays at the destination you select."};

// Written beside the destination and renamed over it, so the chosen name
// holds the whole export or what it held before. The folder is the one the
// owner chose, so a link naming it is followed; the file itself never is.
void writeAtomically(const std::filesystem::path& destination, const std::string& data) {
    const std::string name = destination.filename().string();
    const std::string temporary = "." + name + "." + platform::Uuid::random().string() + ".tmp";
    platform::DurableFile::replace(destination.parent_path(), name, temporary, data,
                                   platform::DurableFile::DirectoryLink::follow);
}

// The export when it parses as JSON that holds something worth saving; the
// feedback to show otherwise.
std::variant<std::string, const char*> preparedExport(const CaptureDiagnostics& diagnostics) {
    std::string data;
    nlohmann::json parsed;
    try {
        data = diagnostics.exportLocalDiagnostics();
        parsed = nlohmann::json::parse(data);
    } catch (const std::exception&) {
        return kUnpreparedText;
    }
    if (!DiagnosticSaveAvailability::containsEvidence(parsed)) return kNoEvidenceText;
    return data;
}

}  // namespace

void AppDelegate::toggleLocalDiagnostics(QCheckBox* sender) {
    ++state_.diagnosticActionGeneration;
    const bool on = sender && sender->isChecked();
    auto defaults = platform::UserDefaults::standard();
    DiagnosticPreference::store(defaults, on);
    captureDiagnostics().enableLocalDiagnostics(on);
    setRemoteDiagnosticsEnabled(on);
    showDiagnosticFeedback(on ? kEnabledText : diagnosticsOffText);
    refreshUI();
}

bool AppDelegate::diagnosticSaveAvailable() const {
    const bool connected = state_.enabled && state_.phase == "connected";
    const bool toggleOn = controls_.diagnosticToggle && controls_.diagnosticToggle->isChecked();
    return !state_.diagnosticSaveBusy && ((toggleOn && connected) || services_.diagnostics->holdsRetainedEvidence());
}

void AppDelegate::saveLocalDiagnostics() {
    if (!diagnosticSaveAvailable()) return;
    const auto prepared = preparedExport(captureDiagnostics());
    if (const auto* text = std::get_if<const char*>(&prepared)) return showDiagnosticFeedback(*text);
    const std::string& data = std::get<std::string>(prepared);
    if (data.size() > kExportLimit) return;
    state_.diagnosticSaveBusy = true;
    refreshUI();
    const int64_t operation = session_.operation();
    const int64_t actionGeneration = state_.diagnosticActionGeneration;
    services_.savePanel->beginSheet(window(), kSavePanel,
                                    [self = QPointer<AppDelegate>(this), data, operation,
                                     actionGeneration](std::optional<std::filesystem::path> destination) {
                                        if (self) self->finishDiagnosticSave(destination, data, operation, actionGeneration);
                                    });
}

void AppDelegate::finishDiagnosticSave(const std::optional<std::filesystem::path>& destination, const std::string& data,
                                       int64_t operation, int64_t actionGeneration) {
    if (destination) {
        if (session_.operation() != operation || state_.diagnosticActionGeneration != actionGeneration) {
            showDiagnosticFeedback(kChangedText);
        } else {
            try {
                writeAtomically(*destination, data);
                showDiagnosticFeedback(kSavedText);
            } catch (const std::exception&) {
                showDiagnosticFeedback(kUnsavedText);
            }
        }
    }
    state_.diagnosticSaveBusy = false;
    refreshUI();
}

}  // namespace vantoro::shell
