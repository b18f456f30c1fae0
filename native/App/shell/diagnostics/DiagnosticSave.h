#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QObject>

namespace vantoro::shell {

class CaptureDiagnostics;
class ConnectionFacts;
class DiagnosticsView;
class OwnerWindow;
class SavePanelPresenter;
class SessionLifecycle;

// The save of the local capture diagnostics to a destination the owner
// chooses: the file holds numbers only and is written nowhere but there,
// with the bytes exported when the button was pressed. It owns whether a
// panel is open and the generation that voids a choice made across a change
// of the diagnostics checkbox. Main thread only.
class DiagnosticSave : public QObject {
public:
    // `view` shows the diagnostics card's checkbox and feedback line; the
    // panel is a sheet of `window`; a save chosen across a change of the
    // session's operation is void.
    DiagnosticSave(OwnerWindow& window, const ConnectionFacts& connection, const SessionLifecycle& session,
                   CaptureDiagnostics& diagnostics, SavePanelPresenter& panel, DiagnosticsView& view);

    // Whether the save would go on to export: no panel open, and a connected
    // session with the checkbox on or evidence a stopped capture left.
    bool available() const;
    // The "Save diagnostics" button.
    void save();
    // The diagnostics checkbox changed: a destination chosen across it saves nothing.
    void noteCheckboxChanged() { ++actionGeneration_; }

private:
    void finish(const std::optional<std::filesystem::path>& destination, const std::string& data, int64_t operation,
                int64_t actionGeneration);

    OwnerWindow& window_;
    const ConnectionFacts& connection_;
    const SessionLifecycle& session_;
    CaptureDiagnostics& diagnostics_;
    SavePanelPresenter& panel_;
    DiagnosticsView& view_;
    // A save panel is open; the save does nothing meanwhile.
    bool busy_ = false;
    // Raised by every change of the diagnostics checkbox.
    int64_t actionGeneration_ = 0;
};

}  // namespace vantoro::shell
