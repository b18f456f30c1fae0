// vantoro-afplay: the simulated Mac's command-line sound player. It plays
// one sound file (RIFF WAVE, 16-bit integer or 32-bit float PCM) through the
// simulated Mac's system audio: while it runs, a capture of the machine
// named by $VANTORO_SIM_STATE hears the file's samples. It ends when the
// sound has played, or at once on SIGTERM or SIGINT; a process that ended in
// any other way plays nothing either.
// A bad usage exits 2, a file it cannot play 1.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/machine/SimError.h"
#include "platform/process/LinuxProcessTable.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SoundFile.h"
#include "platform/sim/SoundPlayback.h"
#include "platform/tasks/Clock.h"

namespace {

using vantoro::sim::SimulatedMac;
using vantoro::sim::SoundFile;
using vantoro::sim::SoundPlayback;

// Waits `seconds` or until one of `endSignals` arrives.
void waitOrSignal(double seconds, const sigset_t& endSignals) {
    timespec remaining{static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
    while (sigtimedwait(&endSignals, nullptr, &remaining) < 0 && errno == EINTR) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantoro-afplay FILE\n");
        return 2;
    }
    // The signals that end playback early are taken synchronously.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &endSignals, nullptr);

    const std::filesystem::path path = std::filesystem::absolute(argv[1]);
    try {
        const SoundFile sound = SoundFile::read(path);
        const auto self = vantoro::platform::LinuxProcessTable().info(::getpid());
        if (!self) throw vantoro::sim::SimError(vantoro::sim::SimError::Case::io, "this process is not in /proc");
        const SoundPlayback playback{::getpid(), self->birth, path, vantoro::platform::Clock::current().uptimeSeconds()};
        const auto mac = SimulatedMac::open();
        playback.publish(mac);
        waitOrSignal(sound.seconds(), endSignals);
        playback.withdraw(mac);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantoro-afplay: %s\n", error.what());
        return 1;
    }
    return 0;
}
