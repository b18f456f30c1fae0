#include "tests/doubles/viewer/HidReport.h"

#include <cmath>
#include <sstream>

#include <QProcess>
#include <QStringList>

#include "platform/types/EventType.h"

namespace vantoro::testing {
namespace {

using platform::EventType;

constexpr int kToolMilliseconds = 10'000;

std::string at(const sim::PostedEvent& event) {
    std::ostringstream text;
    text << "(" << std::lround(event.x) << ", " << std::lround(event.y) << ")";
    return text.str();
}

bool pointerMove(uint32_t type) {
    return type == static_cast<uint32_t>(EventType::mouseMoved) || type == static_cast<uint32_t>(EventType::leftMouseDragged) ||
           type == static_cast<uint32_t>(EventType::rightMouseDragged);
}

// One line for a press, release or wheel turn; empty for anything else.
std::string single(const sim::PostedEvent& event) {
    switch (static_cast<EventType>(event.type)) {
        case EventType::leftMouseDown: return "left button down at " + at(event);
        case EventType::leftMouseUp: return "left button up at " + at(event);
        case EventType::rightMouseDown: return "right button down at " + at(event);
        case EventType::rightMouseUp: return "right button up at " + at(event);
        case EventType::scrollWheel: return "scroll wheel by " + std::to_string(event.wheel1) + " at " + at(event);
        default: return "";
    }
}

}  // namespace

std::vector<sim::PostedEvent> HidReport::newEvents() {
    QProcess tool;
    tool.start(QString::fromStdString(tool_), {"hid-log"});
    if (!tool.waitForFinished(kToolMilliseconds) || tool.exitCode() != 0) return {};
    std::vector<sim::PostedEvent> all;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const auto event = nlohmann::json::parse(line.constData(), nullptr, false);
        if (event.is_object()) all.push_back(event.get<sim::PostedEvent>());
    }
    if (all.size() < seen_) seen_ = 0;  // the log was cleared meanwhile
    std::vector<sim::PostedEvent> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return fresh;
}

std::vector<std::string> HidReport::describe(const std::vector<sim::PostedEvent>& events) {
    std::vector<std::string> lines;
    std::string typed;
    size_t moves = 0;
    const sim::PostedEvent* lastMove = nullptr;
    const auto flush = [&] {
        if (moves > 0) lines.push_back(std::to_string(moves) + " pointer moves to " + at(*lastMove));
        if (!typed.empty()) lines.push_back("typed \"" + typed + "\"");
        moves = 0;
        typed.clear();
    };
    for (const auto& event : events) {
        if (pointerMove(event.type)) {
            if (!typed.empty()) flush();
            ++moves;
            lastMove = &event;
        } else if (event.type == static_cast<uint32_t>(EventType::keyDown)) {
            if (moves > 0) flush();
            typed += event.text;
        } else if (const std::string line = single(event); !line.empty()) {
            flush();
            lines.push_back(line);
        }
    }
    flush();
    return lines;
}

}  // namespace vantoro::testing
