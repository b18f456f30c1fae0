#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/shell/session/LayoutChange.h"

namespace vantoro::shell {

// What the viewer's input asks of the application besides the session parts
// it is handed: the viewer's display, focus and app messages, the desktop
// steps and the button report, all of which the delegate owns. Main thread only.
class ViewerInputHost {
public:
    using LayoutChange = shell::LayoutChange;

    virtual ~ViewerInputHost() = default;

    // Sends "display-ready" answering `request` (may be empty), or repeats
    // "display-preparing" while a source transition is pending; the transition goes on.
    virtual void sendDisplayStatus(const std::string& request, LayoutChange layout) = 0;
    // Answers the viewer's focus request `request` with what lies under the input's point.
    virtual void sendFocusAt(const std::string& request, const nlohmann::json& input) = 0;
    // Empties the focused field, and tells the viewer when it is done.
    virtual void clearFocusedField() = 0;
    // An applied key may take the viewer's Control-arrow desktop step past an empty Space.
    virtual void noteDesktopStep(const nlohmann::json& input) = 0;
    // A released button may have put the focus in a field the viewer should know of.
    virtual void followClickFocus(const nlohmann::json& input, double deadline) = 0;
    // Sends an app message of the session to the viewer; one that cannot be written is left out.
    virtual void sendViewerMessage(const nlohmann::ordered_json& message) = 0;
    // A button message's outcome for the remote diagnostics' trail.
    virtual void noteButtonDiagnostic(int64_t button, bool down, int64_t code) = 0;
};

}  // namespace vantoro::shell
