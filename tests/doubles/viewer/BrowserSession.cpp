#include "tests/doubles/viewer/BrowserSession.h"

#include <chrono>
#include <cstdio>
#include <random>

#include <QTimer>

#include "native/App/transport/TransportRecord.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;

// Between two moves of a drag.
constexpr int kDragStepMs = 80;
// Characters of typed text per input.
constexpr size_t kPieceCharacters = 4;
// The offer's deadline, well inside the 90 seconds the application allows.
constexpr int64_t kOfferMs = 60'000;

std::string randomId(const std::string& prefix) {
    std::random_device device;
    std::mt19937_64 random(device());
    char digits[33];
    std::snprintf(digits, sizeof digits, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return prefix + digits;
}

int64_t wallMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

json parsed(const std::vector<uint8_t>& payload) { return json::parse(payload.begin(), payload.end(), nullptr, false); }

// Whether `text` is well-formed UTF-8, the only text an event line carries.
bool wellFormed(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

}  // namespace

BrowserSession::BrowserSession(const QString& socketPath, json display, Handlers handlers)
    : link_(socketPath,
            {[this](const json& configuration) { connect(configuration); },
             [this](uint8_t kind, int64_t time, std::vector<uint8_t> payload) { receive(kind, time, std::move(payload)); },
             [this] {
                 stage_ = Stage::ended;
                 if (handlers_.ended) handlers_.ended();
             }}),
      display_(std::move(display)),
      handlers_(std::move(handlers)),
      session_(randomId("viewer-session-")) {
    display_["requestId"] = randomId("viewer-request-");
}

void BrowserSession::connect(const json& configuration) {
    say("the helper is configured for \"" + configuration.value("BrowserName", std::string("a browser")) +
        "\"; the browser connects");
    stage_ = Stage::asked;
    offerUntil_ = wallMilliseconds() + kOfferMs;
    link_.send({{"event", "coordinator-ready"}});
    link_.send({{"event", "offer-accepted"}, {"session", session_}, {"until", offerUntil_}});
    link_.send({{"event", "start"}, {"session", session_}, {"offerUntil", offerUntil_}, {"display", display_}});
    say("asked for the display " + display_.dump());
}

void BrowserSession::receive(uint8_t kind, int64_t presentationTime, std::vector<uint8_t> payload) {
    if (kind == TransportRecord::video) {
        if (handlers_.video) handlers_.video(std::move(payload), presentationTime);
    } else if (kind == TransportRecord::displayReady) {
        const json message = parsed(payload);
        stage_ = Stage::streaming;
        say("display ready: " + std::to_string(message.value("pixelWidth", 0)) + " x " +
            std::to_string(message.value("pixelHeight", 0)) + " pixels");
        if (handlers_.displayReady) handlers_.displayReady(message);
    } else if (kind == TransportRecord::inputResult) {
        if (handlers_.inputResult) handlers_.inputResult(parsed(payload));
        sendQueued();
    } else if (kind == TransportRecord::offerRetained) {
        say("the Mac retained the offer");
    }
}

void BrowserSession::input(json message) {
    if (stopped_) return;
    // Input sent at once would overtake the text still waiting, and the Mac
    // acts on input in the order it arrives.
    if (awaitingAnswer_) {
        queued_.push_back(std::move(message));
        return;
    }
    send(std::move(message));
}

void BrowserSession::send(json message) {
    awaitingAnswer_ = message.value("type", std::string()) == "text";
    const json event{{"event", "input"}, {"session", session_}, {"validForMs", kValidForMs}, {"input", std::move(message)}};
    link_.send(event);
    if (handlers_.sent) handlers_.sent(event.at("input"));
}

void BrowserSession::sendQueued() {
    awaitingAnswer_ = false;
    while (!awaitingAnswer_ && !queued_.empty()) {
        json next = std::move(queued_.front());
        queued_.pop_front();
        send(std::move(next));
    }
}

void BrowserSession::move(Point to) { input({{"type", "move"}, {"x", to.x}, {"y", to.y}}); }

void BrowserSession::button(Point at, bool down) {
    input({{"type", "button"}, {"button", 0}, {"down", down}, {"x", at.x}, {"y", at.y}});
}

void BrowserSession::click(Point at) {
    move(at);
    button(at, true);
    button(at, false);
}

void BrowserSession::drag(Point from, Point to, int steps) {
    move(from);
    button(from, true);
    // A finger's pace: a burst would queue behind the Mac's handling of each
    // move and outlive its validity.
    for (int step = 1; step <= steps; ++step) {
        const double part = static_cast<double>(step) / steps;
        const Point at{from.x + (to.x - from.x) * part, from.y + (to.y - from.y) * part};
        QTimer::singleShot(step * kDragStepMs, [this, at, last = step == steps] {
            move(at);
            if (last) button(at, false);
        });
    }
}

void BrowserSession::scroll(Point at, double pixels) {
    move(at);
    input({{"type", "wheel"}, {"x", at.x}, {"y", at.y}, {"dx", 0}, {"dy", pixels}});
}

void BrowserSession::type(const std::string& text) {
    // A phone's keyboard sends characters only; the headless viewer's
    // standard input may carry any bytes, and part of them would not do.
    if (!wellFormed(text)) {
        say("not typed: the text is not UTF-8");
        return;
    }
    std::deque<std::string> pieces;
    size_t characters = 0;
    for (const char byte : text) {
        // A UTF-8 character starts at every byte but a continuation byte.
        const bool starts = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        if (starts && characters++ % kPieceCharacters == 0) pieces.emplace_back();
        pieces.back().push_back(byte);
    }
    for (auto& piece : pieces) {
        input({{"type", "text"}, {"operationId", "viewer-text-" + std::to_string(++operations_)}, {"text", std::move(piece)}});
    }
}

void BrowserSession::stop() {
    if (stopped_) return;
    stopped_ = true;
    queued_.clear();
    link_.send({{"event", "disconnect-intent"}, {"session", session_}});
    link_.send({{"event", "stop"}, {"session", session_}, {"offerUntil", offerUntil_}});
    say("sent the browser's stop");
    link_.close();
}

void BrowserSession::say(const std::string& line) const {
    if (handlers_.say) handlers_.say(line);
}

}  // namespace vantoro::testing
