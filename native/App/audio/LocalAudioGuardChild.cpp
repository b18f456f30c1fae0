#include "native/App/audio/LocalAudioGuardChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "native/App/audio/AudioGuardReadiness.h"
#include "native/App/audio/AudioHardwareOutput.h"
#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteTargetCensus.h"
#include "native/App/audio/LocalAudioRouteSilencer.h"
#include "platform/tasks/Clock.h"
#include "platform/files/FileDescriptor.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/AudioHardware.h"

namespace vantoro::LocalAudioGuardChild {
namespace {

constexpr int restoredStatus = 0;
constexpr int failedStatus = 2;
constexpr double recheckSeconds = 0.2;

bool isPipe(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool outputMadeNonBlocking() {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    return flags >= 0 && ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Anything waiting on standard input now: data, its end or an error.
bool inputPending() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0 && input.revents != 0;
}

std::optional<AudioMuteTarget> defaultOutput() {
    const auto observation = AudioHardwareOutput::output(platform::AudioHardware::kDefaultOutputDevice);
    if (!observation.succeeded || observation.reportedSize != 4 || observation.id == 0 || !observation.uid ||
        !AudioMuteTarget::usableUID(*observation.uid)) {
        return std::nullopt;
    }
    return AudioMuteTarget{observation.id, *observation.uid};
}

// The journal episode the guard writes now; the route silencer moves it on
// to a new episode when the outputs change.
using JournalBox = std::shared_ptr<AudioMuteJournal>;

LocalAudioRouteSilencer::Access routeAccess(JournalBox& box) {
    LocalAudioRouteSilencer::Access access;
    access.defaultOutput = defaultOutput;
    access.targets = AudioMuteTargetCensus::current;
    access.acquire = [&box](const std::vector<AudioMuteTarget>& targets) {
        const auto refuse = [] {
            if (inputPending()) throw AudioMuteJournalFailure(AudioMuteJournalFailure::Case::held, "parent gone");
        };
        refuse();
        if (box->terminalConfirmed()) box = std::make_shared<AudioMuteJournal>(box->nextEpisode());
        refuse();
        const JournalBox episode = box;
        return std::make_unique<LocalAudioSilencer>(
            LocalAudioSilencer::Access{[targets] { return targets; }, AudioHardwareOutput::mute, AudioHardwareOutput::setMute,
                                       [episode](const std::string& event, const std::vector<AudioMuteRecord>& records) {
                                           episode->append(event, records);
                                       }});
    };
    access.close = [&box](const std::vector<AudioMuteRecord>& records) {
        if (!box->terminalConfirmed()) box->finish(records);
    };
    return access;
}

// SIGTERM and SIGINT, taken as events on a descriptor instead of as signals.
platform::FileDescriptor stopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    return platform::FileDescriptor(::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK));
}

// The guard after its start-up checks: every stop path ends in the one final restore.
class Guard {
public:
    Guard(JournalBox journal, std::string session)
        : box_(std::move(journal)), session_(std::move(session)), route_(routeAccess(box_)) {}

    int run() {
        stopSignals_ = stopSignals();
        if (!stopSignals_) return finalRestore();
        if (inputPending()) return abandon("parent-pipe-unavailable");
        try {
            route_.silence();
        } catch (...) {
            return abandon("initial-mute-failed");
        }
        if (inputPending()) return abandon("parent-pipe-unavailable");
        nextCheck_ = platform::Clock::current().uptimeSeconds() + recheckSeconds;
        const auto line = readinessLine();
        if (!line) return finalRestore();
        try {
            writeReady(*line);
        } catch (...) {
            return abandon("readiness-delivery-failed");
        }
        return watch();
    }

private:
    std::optional<std::string> readinessLine() const {
        const auto birth = AudioMuteJournalFiles::birth(::getpid());
        if (!birth) return std::nullopt;
        const nlohmann::json ready{{"birth", *birth}, {"muted", true}, {"pid", ::getpid()}, {"session", session_}};
        return platform::JsonWriter::canonical(ready) + "\n";
    }

    // Waits for a stop while re-proving the mute on its schedule.
    int watch() {
        for (;;) {
            const double wait = nextCheck_ - platform::Clock::current().uptimeSeconds();
            pollfd events[2] = {{STDIN_FILENO, POLLIN, 0}, {stopSignals_.get(), POLLIN, 0}};
            const int timeout = wait > 0 ? static_cast<int>(wait * 1000) + 1 : 0;
            if (::poll(events, 2, timeout) < 0 && errno != EINTR) return finalRestore();
            if (events[1].revents != 0) return finalRestore();
            if (events[0].revents != 0 && inputEnded()) return finalRestore();
            if (platform::Clock::current().uptimeSeconds() >= nextCheck_) {
                nextCheck_ += recheckSeconds;
                try {
                    route_.silence();
                } catch (...) {
                    return finalRestore();
                }
            }
        }
    }

    // Reads what is there; true at its end. Data means nothing to the guard.
    static bool inputEnded() {
        char discarded[256];
        const ssize_t count = ::read(STDIN_FILENO, discarded, sizeof discarded);
        return count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN);
    }

    // Journals why the guard gives up, then restores.
    int abandon(const char* event) {
        try {
            box_->append(event, route_.records());
        } catch (...) {
        }
        return finalRestore();
    }

    int finalRestore() {
        if (restoring_) return failedStatus;
        restoring_ = true;
        try {
            route_.restore();
            return restoredStatus;
        } catch (...) {
            return failedStatus;
        }
    }

    JournalBox box_;
    std::string session_;
    LocalAudioRouteSilencer route_;
    platform::FileDescriptor stopSignals_;
    double nextCheck_ = 0;
    bool restoring_ = false;
};

}  // namespace

void writeReady(std::string_view bytes) {
    const bool sized = !bytes.empty() && bytes.size() <= AudioGuardReadiness::maximumLineBytes;
    AudioMuteJournalFailure::require(
        sized && ::write(STDOUT_FILENO, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        AudioMuteJournalFailure::Case::held, "readiness line not delivered");
}

int run() {
    ::signal(SIGPIPE, SIG_IGN);
    if (!isPipe(STDIN_FILENO) || !isPipe(STDOUT_FILENO) || !outputMadeNonBlocking()) return failedStatus;
    const char* session = ::getenv("VANTORO_AUDIO_GUARD_SESSION");
    if (!session) return failedStatus;
    JournalBox journal;
    try {
        journal = std::make_shared<AudioMuteJournal>(std::string(session));
    } catch (...) {
        return failedStatus;
    }
    return Guard(std::move(journal), session).run();
}

}  // namespace vantoro::LocalAudioGuardChild
