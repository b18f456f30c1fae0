#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <nlohmann/json.hpp>

#include "native/App/access/ClipboardSyncMonitor.h"
#include "native/App/access/SessionFailureReason.h"
#include "native/App/media/VideoStatsLog.h"
#include "native/App/shell/session/HelperEventsHost.h"
#include "native/App/shell/session/SessionParts.h"
#include "native/App/shell/session/ViewerInput.h"
#include "native/App/shell/window/MainWindow.h"

namespace vantoro::shell {

// The helper's events as the served session takes them, one at a time on the
// main thread: the connection phase and status line, the viewer's feedback
// to the capture and the statistics, a new session's start and the viewer's
// input (through its own owner). Synchronous and never throwing; an event it
// does not accept is ignored. It keeps no state of its own: what it changes
// belongs to the session parts it is handed. Main thread only.
class HelperEvents : public QObject {
public:
    HelperEvents(HelperEventsHost& host, SessionParts parts, ViewerInput& input, ClipboardSyncMonitor& clipboard,
                 MainWindow& window, std::shared_ptr<VideoStatsLog> videoStats)
        : host_(host), parts_(parts), input_(input), clipboard_(clipboard), window_(window), videoStats_(std::move(videoStats)) {}

    // Wires the transport's statistics and the capture's outputs and
    // callbacks to the session, once at launch.
    void connect();
    // One event of the helper, as the delegate's single consumer hands it over.
    void handle(const nlohmann::json& event);
    // Sends the Mac's copies to the active, connected session.
    void startClipboard();

private:
    void connectCaptureCallbacks();
    void coordinatorReady(const nlohmann::json& event);
    void coordinatorUnavailable(const nlohmann::json& event);
    void unavailableWithoutSession(const std::string& text, SessionFailureReason reason);
    void connectionStop(const nlohmann::json& event);
    void interrupted();
    void resumed();
    void videoStatistics(const std::string& name, const nlohmann::json& event);
    void viewerFeedback(const std::string& name, const nlohmann::json& event);
    void reportSustainedLag(int64_t lag, double now);
    void sessionStart(const nlohmann::json& event);
    bool sessionMatches(const nlohmann::json& event) const;
    void sessionEvent(const std::string& name, const nlohmann::json& event);
    void setStatus(const std::string& text);

    HelperEventsHost& host_;
    SessionParts parts_;
    ViewerInput& input_;
    ClipboardSyncMonitor& clipboard_;
    MainWindow& window_;
    // Shared with the transport's handlers, which run on its own threads.
    std::shared_ptr<VideoStatsLog> videoStats_;
};

}  // namespace vantoro::shell
