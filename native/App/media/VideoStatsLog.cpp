#include "native/App/media/VideoStatsLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>

#include "platform/tasks/Clock.h"
#include "platform/files/Directories.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/UserDefaults.h"

namespace vantoro {
namespace {

// Creates `directory` and any missing parents with mode 0700; failures are
// left for the open that follows to notice.
void createPrivateDirectories(const std::filesystem::path& directory) {
    std::filesystem::path path;
    for (const auto& part : directory) {
        path /= part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

bool VideoStatsLog::enabled() { return platform::UserDefaults::standard().boolForKey(switchKey).value_or(false); }

template <typename Update>
void VideoStatsLog::record(double now, Update update) {
    if (!enabled()) return;
    std::lock_guard lock(lock_);
    roll(now);
    update();
}

void VideoStatsLog::count(const std::string& name, int64_t amount, double now) {
    record(now, [&] { counts_[name] += amount; });
}

void VideoStatsLog::maximum(const std::string& name, int64_t number, double now) {
    record(now, [&] {
        auto [entry, inserted] = counts_.try_emplace(name, 0);
        entry->second = std::max(entry->second, number);
    });
}

void VideoStatsLog::value(const std::string& name, int64_t number, double now) {
    record(now, [&] { values_[name] = number; });
}

void VideoStatsLog::flush() {
    if (!enabled()) return;
    std::lock_guard lock(lock_);
    // Closed directly rather than by rolling to `second + 1`, whose
    // difference from `second` may round to just under one second.
    if (second_) close(1.0, *second_ + 1);
}

void VideoStatsLog::roll(double now) {
    if (!second_) {
        second_ = now;
        return;
    }
    const double elapsed = now - *second_;
    if (elapsed < 1) return;
    close(elapsed, now);
}

void VideoStatsLog::close(double spanSeconds, double nextSecond) {
    nlohmann::json record = nlohmann::json::object();
    for (const auto& [name, number] : values_) record[name] = number;
    for (const auto& [name, number] : counts_) record[name] = number;  // a counter wins over a value
    record["t"] = platform::Clock::current().wallMilliseconds();
    record["span"] = static_cast<int64_t>(spanSeconds * 1000);
    counts_.clear();
    second_ = nextSecond;
    // Handed over under the lock, so lines reach the queue in window order.
    queue_.async([record = std::move(record)] { append(record); });
}

void VideoStatsLog::append(const nlohmann::json& record) {
    std::string line;
    try {
        line = platform::JsonWriter::canonical(record) + "\n";
    } catch (const platform::JsonWriteError&) {
        return;
    }
    const auto support = platform::Directories::applicationSupport();
    if (support.empty()) return;
    const auto directory = support / directoryName;
    createPrivateDirectories(directory);
    const auto path = directory / fileName(platform::Clock::current().wallMilliseconds());
    const platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!file) return;
    // A line that cannot be written is dropped: the log is best effort.
    (void)file.writeAll({std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size())});
}

std::string VideoStatsLog::fileName(int64_t wallMilliseconds) {
    using namespace std::chrono;
    const auto day = floor<days>(sys_time<milliseconds>(milliseconds(wallMilliseconds)));
    const year_month_day date(day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u.jsonl", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buffer;
}

}  // namespace vantoro
