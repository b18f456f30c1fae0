#include <algorithm>
#include <cmath>

#include "native/App/input/InputController.h"
#include "native/App/input/InputMessageFields.h"
#include "native/App/input/ModifierFlags.h"
#include "native/App/input/NativeMagnificationEvent.h"
#include "platform/types/EventField.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/SyntheticEvents.h"

namespace vantoro::input {
namespace {

namespace Fields = InputMessageFields;

constexpr double kLargestScroll = 2000;
constexpr double kLargestPinchStep = 0.5;

constexpr int64_t kPhaseBegan = 1;
constexpr int64_t kPhaseChanged = 2;
constexpr int64_t kPhaseEnded = 4;
constexpr int64_t kPhaseCancelled = 8;
constexpr int64_t kMomentumBegin = 1;
constexpr int64_t kMomentumContinue = 2;
constexpr int64_t kMomentumEnd = 3;

}  // namespace

void InputController::scroll(const nlohmann::json& message) {
    double dx = Fields::number(message, "dx").value_or(0);
    double dy = Fields::number(message, "dy").value_or(0);
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    if (const auto unit = Fields::text(message, "unit")) {
        if (*unit != "viewport" || std::fabs(dx) > 1 || std::fabs(dy) > 1) return;
        const platform::Rect bounds = platform::DisplayServices::bounds(displayID).value_or(platform::Rect{});
        dx *= bounds.width;
        dy *= bounds.height;
    }
    const auto phase = Fields::text(message, "phase");
    const auto momentum = Fields::text(message, "momentum");
    if (phase && momentum) return;
    if (phase == "began") {
        endScrollGesture();
        scrollLocation_ = location_;
        scrollState_ = ScrollState::touch;
        wheel(dx, dy, kPhaseBegan, 0);
    } else if (phase == "changed") {
        if (scrollState_ == ScrollState::touch) wheel(dx, dy, kPhaseChanged, 0);
    } else if (phase == "ended") {
        if (scrollState_ != ScrollState::touch) return;
        wheel(0, 0, kPhaseEnded, 0);
        scrollState_ = ScrollState::awaitingMomentum;
    } else if (phase == "cancelled") {
        endScrollGesture();
        scrollState_ = ScrollState::idle;
    } else if (momentum == "began") {
        if (scrollState_ != ScrollState::awaitingMomentum) return;
        scrollState_ = ScrollState::momentum;
        wheel(dx, dy, 0, kMomentumBegin);
    } else if (momentum == "changed") {
        if (scrollState_ == ScrollState::momentum) wheel(dx, dy, 0, kMomentumContinue);
    } else if (momentum == "ended") {
        endScrollGesture();
        scrollState_ = ScrollState::idle;
    } else if (!phase && !momentum) {
        if (scrollState_ != ScrollState::idle) {
            endScrollGesture();
            scrollState_ = ScrollState::idle;
        }
        wheel(dx, dy, 0, 0);
    }
}

void InputController::wheel(double dx, double dy, int64_t phase, int64_t momentum) {
    const double horizontal = std::clamp(-dx, -kLargestScroll, kLargestScroll) + wheelX_;
    const double vertical = std::clamp(-dy, -kLargestScroll, kLargestScroll) + wheelY_;
    const auto wholeHorizontal = static_cast<int32_t>(std::trunc(horizontal));
    const auto wholeVertical = static_cast<int32_t>(std::trunc(vertical));
    wheelX_ = horizontal - wholeHorizontal;
    wheelY_ = vertical - wholeVertical;
    if (wholeHorizontal == 0 && wholeVertical == 0 && phase == 0 && momentum == 0) return;
    auto event = platform::SyntheticEvents::createScrollWheelEvent(wholeVertical, wholeHorizontal);
    if (!event) return;
    event->location = (phase != 0 || momentum != 0) ? scrollLocation_ : location_;
    event->flags = heldModifierFlags(keys_);
    event->setIntegerField(platform::EventField::scrollPhase, phase);
    event->setIntegerField(platform::EventField::momentumPhase, momentum);
    operations_.post(*event);
}

void InputController::endScrollGesture() {
    if (scrollState_ == ScrollState::touch) wheel(0, 0, kPhaseCancelled, 0);
    if (scrollState_ == ScrollState::momentum) wheel(0, 0, 0, kMomentumEnd);
    wheelX_ = 0;
    wheelY_ = 0;
}

void InputController::magnify(const nlohmann::json& message) {
    const auto phase = Fields::text(message, "phase");
    const auto delta = Fields::number(message, "delta");
    if (!phase || !delta || !std::isfinite(*delta) || std::fabs(*delta) > kLargestPinchStep) return;
    if (*delta != 0 && *phase != "changed") return;
    if (*phase == "began") {
        if (magnifyLocation_ || !buttons_.empty() || !keys_.empty()) return;
        endScrollGesture();
        scrollState_ = ScrollState::idle;
        auto event = NativeMagnificationEvent::make(kPhaseBegan, 0, location_);
        if (!event) return;
        magnifyLocation_ = location_;
        operations_.post(*event);
    } else if (*phase == "changed") {
        if (magnifyLocation_) postPinch(kPhaseChanged, *delta, *magnifyLocation_);
    } else if (*phase == "ended" || *phase == "cancelled") {
        if (!magnifyLocation_) return;
        const platform::Point at = *magnifyLocation_;
        magnifyLocation_.reset();
        postPinch(*phase == "ended" ? kPhaseEnded : kPhaseCancelled, 0, at);
    }
}

void InputController::closePinch() {
    const platform::Point at = *magnifyLocation_;
    magnifyLocation_.reset();
    postPinch(kPhaseCancelled, 0, at);
}

void InputController::postPinch(uint32_t phase, double delta, platform::Point at) {
    if (auto event = NativeMagnificationEvent::make(phase, delta, at)) operations_.post(*event);
}

}  // namespace vantoro::input
