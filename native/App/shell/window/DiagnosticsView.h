#pragma once

namespace vantoro::shell {

// What the window shows of the diagnostics card: its feedback line and the
// owner's choice in its checkbox. The remote delivery and the local save
// write through it; only the window draws it. Main thread only.
class DiagnosticsView {
public:
    virtual ~DiagnosticsView() = default;

    virtual void showDiagnosticFeedback(const char* text) = 0;
    // The owner left automatic reports on (false before the window is built).
    virtual bool diagnosticsChosen() const = 0;
};

}  // namespace vantoro::shell
