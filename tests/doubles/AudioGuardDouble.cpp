// The application's own local audio guard, played with one fault. Tests
// install it as a bundle's Contents/MacOS/VantoroMac (tests/app/audio/
// GuardChildBundle.h), so the guard's parent starts it as its guard: one
// argument, "--local-audio-guard", and the guard's environment. It reads the
// fault from "$0.fault" next to the path it was started with, arranges its
// descriptors for it, and then runs the guard role itself:
//
//   late <ms>   the guard starts <ms> late, so its readiness line comes late
//               (and a parent that gave up meanwhile finds it restoring at once)
//   unheard     the readiness line goes to a pipe no one reads, while the
//               parent's end of standard output stays open: the parent hears nothing
//   deaf        standard input is a pipe this process holds open itself, so the
//               parent's stop order never arrives and a retired guard never
//               exits; SIGTERM still makes it restore and exit
//
// Without the file it is the guard as the application runs it.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "native/App/audio/LocalAudioGuardChild.h"

namespace {

// Exit status of a double that could not arrange its fault.
constexpr int kUnarranged = 3;

enum class PipeEnd { read = 0, write = 1 };

// Makes `descriptor` the `end` of a new pipe whose other end stays open, and
// unused, in this process.
void becomeIdlePipe(int descriptor, PipeEnd end) {
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(kUnarranged);
    const int kept = ends[static_cast<int>(end)];
    if (::dup2(kept, descriptor) < 0) std::_Exit(kUnarranged);
    ::close(kept);
}

void arrange(const std::string& fault, std::istringstream& rest) {
    if (fault == "late") {
        int milliseconds = 0;
        rest >> milliseconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    } else if (fault == "unheard") {
        // Kept open: the parent sees neither a line nor the end of the output.
        if (::dup(STDOUT_FILENO) < 0) std::_Exit(kUnarranged);
        becomeIdlePipe(STDOUT_FILENO, PipeEnd::write);
    } else if (fault == "deaf") {
        becomeIdlePipe(STDIN_FILENO, PipeEnd::read);
    } else if (!fault.empty()) {
        std::_Exit(kUnarranged);
    }
}

}  // namespace

int main(int, char** argv) {
    std::ifstream file(std::string(argv[0]) + ".fault");
    std::string line;
    std::getline(file, line);
    std::istringstream words(line);
    std::string fault;
    words >> fault;
    arrange(fault, words);
    return vantoro::LocalAudioGuardChild::run();
}
