#include "native/App/cli/DesktopFitProbe.h"

#include <charconv>
#include <exception>
#include <string>

#include "native/App/capture/CaptureController.h"
#include "native/App/cli/ErrorTextualForm.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/pairing/MacError.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::cli {
namespace {

// The shortest decimal text that reads back to the same value.
std::string shortestDecimal(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

DesktopFitProbe::Stages DesktopFitProbe::Stages::of(CaptureController& capture) {
    return {[&capture](StillValid stillValid) { return capture.arrangeNativeDesktops(std::move(stillValid), std::nullopt); },
            [&capture](StillValid stillValid) { return capture.restoreNativeDesktops(false, std::move(stillValid)); },
            [&capture] { return capture.nativeDesktopProbeEvidence(); }};
}

QCoro::Task<int> DesktopFitProbe::run() {
    const auto& clock = platform::Clock::current();
    try {
        const double arrangeStarted = clock.uptimeSeconds();
        const StageLimit arrangeLimit(clock, deadline_);
        auto arranging = stages_.arrange([arrangeLimit] { return arrangeLimit.stillValid(); });
        co_await std::move(arranging);
        writeElapsed("fitElapsedSeconds=", arrangeStarted);
        writeEvidence();
    } catch (...) {
        co_return held(std::current_exception());
    }
    try {
        const double restoreStarted = clock.uptimeSeconds();
        const StageLimit restoreLimit(clock, deadline_);
        auto restoring = stages_.restore([restoreLimit] { return restoreLimit.stillValid(); });
        co_await std::move(restoring);
        writeElapsed("restoreElapsedSeconds=", restoreStarted);
    } catch (...) {
        co_return held(std::current_exception());
    }
    // A restore that left a run awaiting review has not given the desktops back.
    const auto awaiting = stages_.evidence().value("awaitingReview", nlohmann::ordered_json());
    if (awaiting.is_boolean() && awaiting.get<bool>()) {
        co_return held(std::make_exception_ptr(MacError::message(kAwaitingReviewText)));
    }
    writeEvidence();
    co_return done;
}

void DesktopFitProbe::writeEvidence() {
    std::string text;
    try {
        text = platform::JsonWriter::canonical(stages_.evidence());
    } catch (const std::exception&) {
        // Evidence that cannot be written is skipped; the verdict still stands.
        return;
    }
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void DesktopFitProbe::writeElapsed(const char* key, double started) {
    std::fprintf(out_, "%s%s\n", key, shortestDecimal(platform::Clock::current().uptimeSeconds() - started).c_str());
    std::fflush(out_);
}

int DesktopFitProbe::held(const std::exception_ptr& error) {
    writeEvidence();
    std::fprintf(err_, "%s%s\n", kHeldPrefix, errorTextualForm(error).c_str());
    std::fflush(err_);
    return failed;
}

}  // namespace vantoro::cli
