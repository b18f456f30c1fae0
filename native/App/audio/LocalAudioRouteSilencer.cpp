#include "native/App/audio/LocalAudioRouteSilencer.h"

namespace vantoro {
namespace {

using SilencerCase = LocalAudioSilencerFailure::Case;

}  // namespace

void LocalAudioRouteSilencer::silence() {
    if (finished_) throw LocalAudioSilencerFailure(SilencerCase::held);
    const auto output = access_.defaultOutput();
    if (!output) throw LocalAudioSilencerFailure(SilencerCase::unavailable);
    if (current_) {
        current_->silence();
        if (primary_ == output) return;
    }
    const auto targets = access_.targets();
    if (targets.empty() || targets.front() != *output) throw LocalAudioSilencerFailure(SilencerCase::unavailable);
    if (current_) leaveCurrentRoute();
    try {
        current_ = access_.acquire(targets);
    } catch (...) {
        acquisitionFailed_ = true;
        throw;
    }
    primary_ = output;
    current_->silence();
}

void LocalAudioRouteSilencer::leaveCurrentRoute() {
    current_->save("output-route-changed");
    if (!current_->restore()) throw LocalAudioSilencerFailure(SilencerCase::held);
    access_.close(current_->records());
    current_.reset();
}

void LocalAudioRouteSilencer::restore() {
    if (finished_) return;
    finished_ = true;
    if (current_) {
        if (!current_->restore()) throw LocalAudioSilencerFailure(SilencerCase::held);
        access_.close(current_->records());
        current_.reset();
        return;
    }
    access_.close({});
    if (acquisitionFailed_) throw LocalAudioSilencerFailure(SilencerCase::held);
}

std::vector<AudioMuteRecord> LocalAudioRouteSilencer::records() const {
    return current_ ? current_->records() : std::vector<AudioMuteRecord>{};
}

}  // namespace vantoro
