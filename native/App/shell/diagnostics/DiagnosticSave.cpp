// The save of the local capture diagnostics. The file holds numbers only and
// is written nowhere but at the destination the owner chooses, with the
// bytes exported when the button was pressed.

#include "native/App/shell/diagnostics/DiagnosticSave.h"

#include <variant>

#include <QPointer>

#include "native/App/diagnostics/DiagnosticSaveAvailability.h"
#include "native/App/shell/base/ConnectionFacts.h"
#include "native/App/shell/session/CaptureDiagnostics.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/shell/window/DiagnosticsView.h"
#include "native/App/shell/window/OwnerWindow.h"
#include "native/App/shell/window/SavePanelPresenter.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/DurableFile.h"

namespace vantoro::shell {
namespace {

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

DiagnosticSave::DiagnosticSave(OwnerWindow& window, const ConnectionFacts& connection, const SessionLifecycle& session,
                               CaptureDiagnostics& diagnostics, SavePanelPresenter& panel, DiagnosticsView& view)
    : window_(window), connection_(connection), session_(session), diagnostics_(diagnostics), panel_(panel), view_(view) {}

bool DiagnosticSave::available() const {
    const bool connected = connection_.connected();
    const bool toggleOn = view_.diagnosticsChosen();
    return !busy_ && ((toggleOn && connected) || diagnostics_.holdsRetainedEvidence());
}

void DiagnosticSave::save() {
    if (!available()) return;
    const auto prepared = preparedExport(diagnostics_);
    if (const auto* text = std::get_if<const char*>(&prepared)) return view_.showDiagnosticFeedback(*text);
    const std::string& data = std::get<std::string>(prepared);
    if (data.size() > kExportLimit) return;
    busy_ = true;
    window_.refreshWindow();
    const int64_t operation = session_.operation();
    const int64_t actionGeneration = actionGeneration_;
    panel_.beginSheet(window_.sheetParent(), kSavePanel,
                      [self = QPointer<DiagnosticSave>(this), data, operation,
                       actionGeneration](std::optional<std::filesystem::path> destination) {
                          if (self) self->finish(destination, data, operation, actionGeneration);
                      });
}

void DiagnosticSave::finish(const std::optional<std::filesystem::path>& destination, const std::string& data, int64_t operation,
                            int64_t actionGeneration) {
    if (destination) {
        if (session_.operation() != operation || actionGeneration_ != actionGeneration) {
            view_.showDiagnosticFeedback(kChangedText);
        } else {
            try {
                writeAtomically(*destination, data);
                view_.showDiagnosticFeedback(kSavedText);
            } catch (const std::exception&) {
                view_.showDiagnosticFeedback(kUnsavedText);
            }
        }
    }
    busy_ = false;
    window_.refreshWindow();
}

}  // namespace vantoro::shell
