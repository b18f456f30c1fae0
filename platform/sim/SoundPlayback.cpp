#include "platform/sim/SoundPlayback.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/encoding/JsonWriter.h"
#include "platform/files/DurableFile.h"
#include "platform/process/LinuxProcessTable.h"

namespace vantoro::sim {
namespace {

std::filesystem::path folder(const SimulatedMac& mac) { return mac.directory() / "playbacks"; }
std::string recordName(int32_t pid) { return std::to_string(pid) + ".json"; }

bool runs(const SoundPlayback& playback) {
    const auto info = platform::LinuxProcessTable().info(playback.pid);
    return info && info->status != platform::ProcessStatus::zombie && info->birth == playback.birth;
}

std::optional<SoundPlayback> readRecord(const std::filesystem::path& path) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    try {
        return SoundPlayback{record.at("pid").get<int32_t>(), record.at("birth").get<uint64_t>(),
                             record.at("file").get<std::string>(), record.at("startSeconds").get<double>()};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void SoundPlayback::publish(const SimulatedMac& mac) const {
    std::filesystem::create_directories(folder(mac));
    const nlohmann::ordered_json record{{"pid", pid}, {"birth", birth}, {"file", file.string()}, {"startSeconds", startSeconds}};
    platform::DurableFile::replace(folder(mac), recordName(pid), recordName(pid) + ".tmp", platform::JsonWriter::write(record));
}

void SoundPlayback::withdraw(const SimulatedMac& mac) const {
    std::error_code ignored;
    std::filesystem::remove(folder(mac) / recordName(pid), ignored);
}

std::vector<SoundPlayback> SoundPlayback::current(const SimulatedMac& mac) {
    std::vector<SoundPlayback> playing;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder(mac), error)) {
        if (entry.path().extension() != ".json") continue;
        // A player that ended without taking its record off plays nothing.
        if (const auto playback = readRecord(entry.path()); playback && runs(*playback)) playing.push_back(*playback);
    }
    return playing;
}

}  // namespace vantoro::sim
