#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/pairing/MacError.h"
#include "native/App/shell/session/CaptureStop.h"
#include "native/App/shell/session/SessionStartControl.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::testing {

// The capture controller as a session's capture start sees it, answering as
// a test scripts it and writing down each call it receives, in order, with
// the media fence as the call found it. A start that the session, access or
// the operation overtook answers a cancellation, as the real start does at
// its next look at `stillValid`.
class ScriptedStartControl final : public shell::SessionStartControl, public shell::CaptureStop {
public:
    // How one capture start ends.
    enum class Answer {
        started,
        // The capture refuses with the owner's sentence `refusedText`.
        refused,
        // The native fullscreen source could not be used.
        sourceLost,
        // The owner's local input made the start give way.
        localInput,
        // Refuses as `refused` does, even once overtaken: the step under way
        // failed before the start looked at its validity again.
        refusedUnderway,
    };
    static constexpr const char* refusedText = "No picture.";

    // The answers of the starts, in order; a start beyond them runs.
    std::vector<Answer> starts;
    // What the running capture looks like to the in-place resize: a stop
    // ends the stream, a start that runs makes it the one it started.
    bool streamsOnVirtualDisplay = false;
    int64_t desktopScale = 2;
    bool parkedNow = false;
    bool heldCleanup = false;
    // Runs while the call at this index of `calls` is under way.
    std::map<size_t, std::function<void()>> during;
    // Whether the media fence lets media through now.
    std::function<bool()> fenceOpen;

    // Each call: "start <virtual|physical>@<scale>[ yield][ in-place] <fence>",
    // "stop[ keep-muted] <fence>", "ready <virtual|physical|any>[ in-place]",
    // "retain <error>" and "stop fully".
    std::vector<std::string> calls;
    // The trail rows of a start: "101".."103" (stage 2), the stage-11 codes
    // and "9:7:2" for the retry at scale 2.
    std::vector<std::string> events;

    QCoro::Task<void> start(nlohmann::json request, StillValid stillValid, FailureHandler, std::optional<platform::Size>,
                            bool yieldToLocalInput, CaptureDisplayResize resize) override {
        std::string call = std::string("start ") + (request.value("virtual", false) ? "virtual" : "physical") + "@" +
                           std::to_string(request.value("scale", 0));
        if (yieldToLocalInput) call += " yield";
        if (resize == CaptureDisplayResize::inPlace) call += " in-place";
        const size_t index = record(call + fence());
        const Answer answer = startIndex_ < starts.size() ? starts[startIndex_] : Answer::started;
        ++startIndex_;
        overtake(index);
        if (answer == Answer::refusedUnderway) throw MacError::message(refusedText);
        if (stillValid && !stillValid()) throw platform::CancellationError();
        if (answer == Answer::refused) throw MacError::message(refusedText);
        if (answer == Answer::sourceLost) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::unavailable);
        if (answer == Answer::localInput) throw platform::CancellationError();
        streamsOnVirtualDisplay = request.value("virtual", false);
        co_return;
    }
    QCoro::Task<void> stopForStart(CaptureStopRequest wishes) override {
        overtake(record(std::string("stop") + (wishes.keepLocalAudioMuted ? " keep-muted" : "") + fence()));
        streamsOnVirtualDisplay = false;
        co_return;
    }
    bool holdsStopFailure() const override { return heldCleanup; }
    CaptureInPlaceResize inPlaceResize(const nlohmann::json& requested,
                                       const CaptureInPlaceResize::Occasion& occasion) const override {
        CaptureInPlaceResize facts;
        facts.streamsOnVirtualDisplay = streamsOnVirtualDisplay;
        facts.desktopScale = desktopScale;
        facts.readRequest(requested);
        facts.occasion = occasion;
        return facts;
    }
    bool parked() const override { return parkedNow; }
    void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay, CaptureDisplayResize resize) override {
        std::string call = "ready ";
        call += !requestsVirtualDisplay ? "any" : *requestsVirtualDisplay ? "virtual" : "physical";
        if (resize == CaptureDisplayResize::inPlace) call += " in-place";
        record(call);
    }
    void retainPrimaryFailure(const std::exception_ptr& failure) override {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            record(std::string("retain ") + error.what());
        }
    }
    void noteDiagnosticEvent(int64_t stage, int64_t, int64_t arg0, int64_t arg1) override {
        if ((stage == 2 && arg1 > 100 && arg1 < 104) || (stage == 11 && (arg1 / 10 == 707 || arg1 / 10 == 709 || arg1 == 7203))) {
            events.push_back(std::to_string(arg1));
        } else if (stage == 9) {
            events.push_back("9:" + std::to_string(arg0) + ":" + std::to_string(arg1));
        }
    }
    void noteDiagnosticEventAt(uint64_t, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override {
        noteDiagnosticEvent(stage, duration, arg0, arg1);
    }

    QCoro::Task<void> stopFully() override {
        record("stop fully");
        streamsOnVirtualDisplay = false;
        co_return;
    }
    bool holdsPrivateDisplay() const override { return false; }

    void clear() {
        calls.clear();
        events.clear();
        startIndex_ = 0;
    }

private:
    size_t record(std::string call) {
        calls.push_back(std::move(call));
        return calls.size() - 1;
    }
    std::string fence() const { return !fenceOpen ? "" : fenceOpen() ? " open" : " closed"; }
    void overtake(size_t index) {
        const auto found = during.find(index);
        if (found == during.end()) return;
        const auto action = found->second;
        during.erase(found);
        action();
    }

    size_t startIndex_ = 0;
};

}  // namespace vantoro::testing
