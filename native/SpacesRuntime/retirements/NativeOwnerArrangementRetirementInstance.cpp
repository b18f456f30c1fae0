#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "platform/files/FileDescriptor.h"
#include "platform/mac/CommandLineTools.h"

extern char** environ;

namespace vantoro::NativeOwnerArrangementRetirement {
namespace {

// The application's own executable, which may list this process, and the
// transport helper, which must not run at all.
enum class Listing { thisProcessOnly, nothing };

struct Search {
    const char* name;
    Listing allowed;
};

constexpr Search kSearches[] = {{"VantoroMac", Listing::thisProcessOnly}, {"mac-transport", Listing::nothing}};

struct Finished {
    std::string output;
    int wait = 0;
};

std::string readToEnd(int fd) {
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return output;
        }
    }
}

// Runs `pgrep -x NAME`, the search as the command-line tools map it, with
// standard output to a pipe and standard error to the null device; reads the
// output to its end before it waits for the exit.
Finished runSearch(const std::filesystem::path& pgrep, const char* name) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    platform::FileDescriptor reading(ends[0]);
    platform::FileDescriptor writing(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = platform::CommandLineTools::executable(pgrep).string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("-x"), const_cast<char*>(name), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writing.reset();
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "posix_spawn " + program);
    Finished finished{readToEnd(reading.get())};
    while (::waitpid(child, &finished.wait, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    return finished;
}

// The text as code points; nothing when it is not well-formed UTF-8.
std::optional<std::u32string> decodeUtf8(const std::string& text) {
    std::u32string decoded;
    for (size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || index + length > text.size()) return std::nullopt;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[index + next]);
            if ((byte & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (byte & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        decoded.push_back(point);
        index += length;
    }
    return decoded;
}

// Line feed, vertical tab, form feed, carriage return, next line, line and
// paragraph separator.
bool isNewline(char32_t point) { return (point >= 0x0A && point <= 0x0D) || point == 0x85 || point == 0x2028 || point == 0x2029; }

std::vector<std::u32string> nonEmptyLines(const std::u32string& text) {
    std::vector<std::u32string> lines(1);
    for (const char32_t point : text) {
        if (isNewline(point)) {
            lines.emplace_back();
        } else {
            lines.back().push_back(point);
        }
    }
    std::erase_if(lines, [](const std::u32string& line) { return line.empty(); });
    return lines;
}

// The process a line names: a decimal process identifier and nothing else.
std::optional<int32_t> processOf(const std::u32string& line) {
    std::string digits;
    for (const char32_t point : line) {
        if (point > 0x7F) return std::nullopt;
        digits.push_back(static_cast<char>(point));
    }
    int32_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

ExclusiveProcessAnswer answerOf(const Finished& finished, Listing allowed) {
    if (!WIFEXITED(finished.wait) || (WEXITSTATUS(finished.wait) != 0 && WEXITSTATUS(finished.wait) != 1)) {
        return ExclusiveProcessAnswer::searchFailed;
    }
    const auto text = decodeUtf8(finished.output);
    if (!text) return ExclusiveProcessAnswer::searchFailed;
    auto answer = ExclusiveProcessAnswer::alone;
    for (const auto& line : nonEmptyLines(*text)) {
        const auto pid = processOf(line);
        if (!pid) return ExclusiveProcessAnswer::searchFailed;
        if (allowed == Listing::nothing || *pid != ::getpid()) answer = ExclusiveProcessAnswer::anotherInstance;
    }
    return answer;
}

}  // namespace

ExclusiveProcessAnswer searchExclusiveNativeProcess(const std::filesystem::path& pgrep) {
    for (const auto& search : kSearches) {
        const auto answer = answerOf(runSearch(pgrep, search.name), search.allowed);
        if (answer != ExclusiveProcessAnswer::alone) return answer;
    }
    return ExclusiveProcessAnswer::alone;
}

void requireExclusiveNativeProcess(const std::filesystem::path& pgrep) {
    requireResolved(searchExclusiveNativeProcess(pgrep) == ExclusiveProcessAnswer::alone);
}

}  // namespace vantoro::NativeOwnerArrangementRetirement
