#include "native/App/cli/RemoteAudioProbeMode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <QProcess>

#include "native/App/audio/AudioHardwareOutput.h"
#include "native/App/audio/AudioMuteTargetCensus.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/HeldLine.h"
#include "native/App/cli/ModeHost.h"
#include "native/App/pairing/MacError.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/CommandLineTools.h"
#include "platform/tasks/Clock.h"

namespace vantoro::cli {
namespace {

using namespace std::chrono_literals;
using MuteMap = std::map<AudioMuteTarget, uint32_t>;

constexpr const char* kRefusalText = "Audio probe refused playback before mute confirmation.";

// What the capture's audio encoder reports, from its own queue.
struct AudioCounters {
    std::mutex lock;
    int64_t packets = 0;
    double peakLevel = 0;
};

// The mute value of every output that can be read now.
MuteMap currentMuteValues() {
    MuteMap values;
    for (const auto& target : AudioMuteTargetCensus::current()) {
        if (const auto value = AudioHardwareOutput::mute(target)) values.emplace(target, *value);
    }
    return values;
}

// Every output the Mac has now reads muted. No output at all confirms
// nothing, so playback would be heard: that refuses too.
bool everyOutputMuted() {
    const auto targets = AudioMuteTargetCensus::current();
    if (targets.empty()) return false;
    for (const auto& target : targets) {
        if (AudioHardwareOutput::mute(target) != 1u) return false;
    }
    return true;
}

bool originalsRestored(const MuteMap& originals) {
    for (const auto& [target, value] : originals) {
        if (AudioHardwareOutput::mute(target) != value) return false;
    }
    return true;
}

// The Mac's command-line player for one sound file, not yet launched.
class SoundPlayer {
public:
    explicit SoundPlayer(const std::string& file) {
        process_.setProgram(
            QString::fromStdString(platform::CommandLineTools::executable(platform::CommandLineTools::kSoundPlayer).string()));
        process_.setArguments({QString::fromStdString(file)});
        // Its output is no part of the probe's.
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
    }
    ~SoundPlayer() { end(); }

    void launch() {
        process_.start();
        if (!process_.waitForStarted()) {
            throw std::runtime_error("The sound player could not be launched: " + process_.errorString().toStdString());
        }
    }
    // Terminates a running player and waits until it has exited.
    void end() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(-1);
        }
    }

private:
    QProcess process_;
};

class RemoteAudioProbe {
public:
    RemoteAudioProbe(CaptureController& capture, MuteMap originals, std::shared_ptr<AudioCounters> counters, std::string file)
        : capture_(capture), originals_(std::move(originals)), counters_(std::move(counters)), player_(file) {}

    QCoro::Task<int> run() {
        std::exception_ptr failure;
        try {
            auto playing = startAndPlay();
            co_await std::move(playing);
        } catch (...) {
            failure = std::current_exception();
        }
        // The capture never outlives the probe, whatever happened.
        player_.end();
        auto stopping = capture_.stop(CaptureStopRequest{false, false, false}, CaptureStopCoordinator::Origin::external);
        co_await std::move(stopping);
        if (failure) {
            std::printf("%s\n", userFacingDescription(failure).c_str());
            co_return failed;
        }
        auto settling = platform::Clock::current().pause(400ms);
        co_await std::move(settling);
        co_return report(originalsRestored(originals_));
    }

private:
    QCoro::Task<void> startAndPlay() {
        const nlohmann::json request{{"virtual", false}, {"width", 1280}, {"height", 720}, {"scale", 1}};
        auto starting = capture_.start(
            request, [] { return true; }, {}, std::nullopt, true);
        co_await std::move(starting);
        if (originals_.empty() || !everyOutputMuted()) throw MacError::message(kRefusalText);
        player_.launch();
        auto playing = platform::Clock::current().pause(2s);
        co_await std::move(playing);
    }

    int report(bool restored) {
        int64_t packets = 0;
        double peak = 0;
        {
            std::lock_guard guard(counters_->lock);
            packets = counters_->packets;
            peak = counters_->peakLevel;
        }
        const nlohmann::ordered_json line{{"localOutputMuted", true},
                                          {"audioPackets", packets},
                                          {"peakRMS", peak},
                                          {"originalOutputRestored", restored},
                                          {"displayAdapted", false}};
        std::printf("%s\n", platform::JsonWriter::write(line).c_str());
        return packets >= 1 && peak > 0.001 && restored ? done : failed;
    }

    CaptureController& capture_;
    MuteMap originals_;
    std::shared_ptr<AudioCounters> counters_;
    SoundPlayer player_;
};

}  // namespace

int runRemoteAudioProbe(ModeContext& context) {
    const std::string file = *context.arguments.valueAfter("--probe-remote-audio");
    return ModeHost::prohibitedApplication(context.argc, context.argv, [file]() -> QCoro::Task<int> {
        CaptureController capture;
        const auto counters = std::make_shared<AudioCounters>();
        // Taken before the capture mutes anything: what every output must come back to.
        MuteMap originals = currentMuteValues();
        capture.audio().setOutput([counters](std::vector<uint8_t>) {
            std::lock_guard guard(counters->lock);
            ++counters->packets;
        });
        capture.audio().setObserveLevel([counters](double level) {
            std::lock_guard guard(counters->lock);
            counters->peakLevel = std::max(counters->peakLevel, level);
        });
        RemoteAudioProbe probe(capture, std::move(originals), counters, file);
        auto running = probe.run();
        co_return co_await std::move(running);
    });
}

}  // namespace vantoro::cli
