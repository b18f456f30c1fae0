// A stand-in for the transport helper, installed as a bundle's
// Contents/Helpers/mac-transport by the tests. It is started like the real
// helper (no arguments, PATH only), so it finds its files next to itself,
// by the path it was started with ($0):
//
//   $0.script[.<n>]  what to do (the numbered one for the n-th launch, if present)
//   $0.log           one JSON line per thing received, every launch appended:
//                    {"launch":n,"arguments":[...],"environment":[...],"descriptors":[...],"stderr":"<target>"}
//                    {"launch":n,"config":"<line>"}
//                    {"launch":n,"kind":k,"length":l,"pts":p,"hex":"<payload, up to 4096 bytes>"}
//                    {"launch":n,"inputEnded":true,"records":count}
//   $0.input.<n>     every byte read from standard input in launch n
//   $0.relay         the socket a relaying launch connects to (see relay)
//
// Script lines (the first word is the command):
//   quiet               read and count records, log nothing of them (benchmarks)
//   relay               when a program listens on $0.relay: hand it everything
//                       read from standard input, configuration line included,
//                       write what it sends back to standard output, and end
//                       when it closes the socket; the script's commands are not
//                       run. When none listens, the script goes on. The
//                       application leaves its helper no terminal, so a viewer
//                       program plays the browser through it (scripts/try-session.sh)
//   hold-input <path> [<bytes>]
//                       after the configuration line and <bytes> more (default 0), read
//                       nothing until <path> exists; logs {"launch":n,"holding":<bytes>}
//   emit <text>         write <text> and a line feed to standard output
//   write <text>        write <text> alone; "<LF>" in either stands for a line feed
//   fill <count>        write <count> bytes "x" without a line feed
//   sleep <ms>          pause
//   await-records <n>   wait until n records of this launch were read
//   await-file <path>   wait until <path> exists
//   await-config        wait until the configuration line was read
//   note <text>         log {"launch":n,"note":"<text>"}
//   close-input         close standard input (the reader must be held, see hold-input)
//   close-output        close standard output and go on
//   exit <status>       end with that status
//   signal <number>     send itself that signal
// After the script the double reads until its input ends, then exits 0.
// Started with "--verify-update" or "--install-update", it is the update
// helper instead (UpdateHelperRole.h).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/doubles/RecordHeader.h"
#include "tests/doubles/UpdateHelperRole.h"

namespace {

std::string base;
int launchNumber = 0;
int logFile = -1;
int inputCopy = -1;
bool quiet = false;
bool relaying = false;
int relaySocket = -1;
std::string inputHold;
uint64_t holdAfter = 0;     // bytes of records read before the hold
uint64_t recordBytes = 0;  // bytes of records read so far
bool holding = false;
std::atomic<int64_t> recordsRead = 0;
std::atomic<bool> configRead = false;

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void waitFor(const std::string& path) {
    while (!exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Writes to a socket without SIGPIPE: a viewer that went away ends the relay, not the double.
ssize_t writeSome(int fd, const char* data, size_t size) {
    if (fd == relaySocket) return ::send(fd, data, size, MSG_NOSIGNAL);
    return ::write(fd, data, size);
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = writeSome(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void log(nlohmann::json entry) {
    entry["launch"] = launchNumber;
    const std::string line = entry.dump() + "\n";
    writeAll(logFile, line.data(), line.size());
}

// Stops reading at the hold until its file exists.
void holdIfDue() {
    if (!holding || recordBytes < holdAfter) return;
    holding = false;
    log({{"holding", holdAfter}});
    waitFor(inputHold);
}

// Reads exactly `size` bytes; false at the end of input. `records` counts
// them towards the hold.
bool readExactly(uint8_t* data, size_t size, bool records = true) {
    while (size > 0) {
        if (records) holdIfDue();
        size_t chunk = size;
        if (records && holding) chunk = std::min<uint64_t>(chunk, holdAfter - recordBytes);
        const ssize_t count = ::read(STDIN_FILENO, data, chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        if (inputCopy >= 0) writeAll(inputCopy, reinterpret_cast<const char*>(data), static_cast<size_t>(count));
        if (records) recordBytes += static_cast<uint64_t>(count);
        data += count;
        size -= static_cast<size_t>(count);
    }
    if (records) holdIfDue();
    return true;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

void readInput() {
    std::string config;
    uint8_t byte = 0;
    while (readExactly(&byte, 1, false) && byte != '\n') config.push_back(static_cast<char>(byte));
    log({{"config", config}});
    configRead = true;
    holding = !inputHold.empty();
    std::vector<uint8_t> payload;
    for (;;) {
        uint8_t bytes[vantoro::testing::RecordHeader::size];
        if (!readExactly(bytes, sizeof bytes)) break;
        const auto header = vantoro::testing::RecordHeader::parse(bytes);
        payload.resize(header.length);
        if (!readExactly(payload.data(), header.length)) {
            log({{"truncated", true}});
            break;
        }
        ++recordsRead;
        if (quiet) continue;
        nlohmann::json entry{{"kind", header.kind}, {"length", header.length}, {"pts", header.presentationTime}};
        if (header.length <= 4096) entry["hex"] = hex(payload);
        log(entry);
    }
    log({{"inputEnded", true}, {"records", recordsRead.load()}});
}

// Copies `from` to `to` until `from` ends or `to` refuses; the bytes copied.
uint64_t copyStream(int from, int to) {
    uint64_t copied = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return copied;
        writeAll(to, buffer, static_cast<size_t>(count));
        copied += static_cast<uint64_t>(count);
    }
}

// Connects to the viewer listening on $0.relay; false when none listens.
bool connectRelay() {
    const std::string path = base + ".relay";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    relaySocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return relaySocket >= 0 && ::connect(relaySocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The application's bytes go to the viewer as they come; the viewer's lines
// come back as the helper's events. The viewer closing the socket ends the
// launch, as a helper whose browser is gone would end.
[[noreturn]] void relay() {
    std::thread([] {
        const uint64_t bytes = copyStream(STDIN_FILENO, relaySocket);
        log({{"relayedInput", bytes}});
        ::shutdown(relaySocket, SHUT_WR);
    }).detach();
    const uint64_t bytes = copyStream(relaySocket, STDOUT_FILENO);
    log({{"relayedEvents", bytes}});
    ::close(STDOUT_FILENO);
    ::_exit(0);
}

std::string expandLineFeeds(const std::string& text) {
    std::string expanded;
    size_t from = 0;
    for (size_t at = text.find("<LF>"); at != std::string::npos; at = text.find("<LF>", from)) {
        expanded.append(text, from, at - from).push_back('\n');
        from = at + 4;
    }
    return expanded.append(text, from, std::string::npos);
}

void writeOutput(const std::string& text) { writeAll(STDOUT_FILENO, text.data(), text.size()); }

void run(const std::string& command, const std::string& argument) {
    if (command == "emit") {
        writeOutput(expandLineFeeds(argument) + "\n");
    } else if (command == "write") {
        writeOutput(expandLineFeeds(argument));
    } else if (command == "fill") {
        writeOutput(std::string(std::stoul(argument), 'x'));
    } else if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(argument)));
    } else if (command == "await-records") {
        while (recordsRead < std::stol(argument)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else if (command == "await-file") {
        waitFor(argument);
    } else if (command == "await-config") {
        while (!configRead) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else if (command == "note") {
        log({{"note", argument}});
    } else if (command == "close-input") {
        ::close(STDIN_FILENO);
    } else if (command == "close-output") {
        ::close(STDOUT_FILENO);
    } else if (command == "exit") {
        ::_exit(std::stoi(argument));
    } else if (command == "signal") {
        ::kill(::getpid(), std::stoi(argument));
        ::pause();
    }
}

std::vector<std::pair<std::string, std::string>> readScript() {
    std::ifstream numbered(base + ".script." + std::to_string(launchNumber));
    std::ifstream shared(base + ".script");
    std::istream& in = numbered ? static_cast<std::istream&>(numbered) : shared;
    std::vector<std::pair<std::string, std::string>> commands;
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        std::string command = line.substr(0, space);
        std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (command == "quiet") {
            quiet = true;
        } else if (command == "relay") {
            relaying = true;
        } else if (command == "hold-input") {
            std::istringstream words(argument);
            words >> inputHold >> holdAfter;
        } else if (!command.empty()) {
            commands.emplace_back(std::move(command), std::move(argument));
        }
    }
    return commands;
}

// What the double was started with: arguments after $0, environment, open
// descriptors and where standard error goes.
nlohmann::json launchContract(int argc, char** argv, char** environment) {
    nlohmann::json contract{{"arguments", nlohmann::json::array()}, {"environment", nlohmann::json::array()},
                            {"descriptors", nlohmann::json::array()}};
    for (int i = 1; i < argc; ++i) contract["arguments"].push_back(argv[i]);
    for (char** entry = environment; *entry; ++entry) contract["environment"].push_back(*entry);
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(directory)) {
            if (entry->d_name[0] == '.') continue;
            const int fd = std::atoi(entry->d_name);
            if (fd != ::dirfd(directory)) contract["descriptors"].push_back(fd);
        }
        ::closedir(directory);
    }
    char target[4096] = {};
    const ssize_t length = ::readlink("/proc/self/fd/2", target, sizeof target - 1);
    contract["stderr"] = length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
    return contract;
}

}  // namespace

int main(int argc, char** argv, char** environment) {
    // Copied into an update's work directory, the double is the update helper.
    if (argc > 1 && (argv[1] == std::string("--verify-update") || argv[1] == std::string("--install-update"))) {
        return vantoro::testing::runUpdateHelperRole(argc, argv, environment);
    }
    auto contract = launchContract(argc, argv, environment);
    base = argv[0];
    for (launchNumber = 1;; ++launchNumber) {
        const int marker = ::open((base + ".launch." + std::to_string(launchNumber)).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (marker >= 0) {
            ::close(marker);
            break;
        }
    }
    logFile = ::open((base + ".log").c_str(), O_CREAT | O_WRONLY | O_APPEND, 0600);
    log(std::move(contract));
    const auto commands = readScript();
    if (relaying) {
        if (connectRelay()) {
            log({{"relay", "connected"}});
            relay();
        }
        log({{"relay", "unreachable"}});
        if (relaySocket >= 0) ::close(relaySocket);
        relaySocket = -1;
    }
    if (!quiet) inputCopy = ::open((base + ".input." + std::to_string(launchNumber)).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    std::thread reader(readInput);
    for (const auto& [command, argument] : commands) run(command, argument);
    reader.join();
    return 0;
}
