#include "tests/app/transport/HelperDouble.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/JsonLines.h"

#include <fstream>
#include <iterator>

namespace vantoro::testing {
namespace {

const std::filesystem::path kDouble = std::filesystem::path(testBinaryDir()) / "tests/doubles/mac-transport-double";

}  // namespace

HelperDouble::HelperDouble(std::filesystem::path bundle, std::optional<std::string> shortVersion)
    : bundle_(std::move(bundle)) {
    std::filesystem::create_directories(helper().parent_path());
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>CFBundleIdentifier</key><string>com.vantoro.mac</string>\n";
    if (shortVersion) plist += "<key>CFBundleShortVersionString</key><string>" + *shortVersion + "</string>\n";
    plist += "</dict>\n</plist>\n";
    writeFileBytes(bundle_ / "Contents/Info.plist", plist);
    // A link: the double finds its files by the path it was started with.
    std::filesystem::create_symlink(kDouble, helper());
}

std::filesystem::path HelperDouble::helper() const { return bundle_ / "Contents/Helpers/mac-transport"; }

void HelperDouble::script(const std::vector<std::string>& lines, int launch) const {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    auto path = helper();
    path += launch > 0 ? ".script." + std::to_string(launch) : std::string(".script");
    writeFileBytes(path, text);
}

std::filesystem::path HelperDouble::marker(const std::string& name) const { return bundle_ / ("marker-" + name); }

void HelperDouble::touch(const std::string& name) const { writeFileBytes(marker(name), ""); }

std::vector<nlohmann::json> HelperDouble::log() const {
    auto path = helper();
    path += ".log";
    return jsonLines(path);
}

std::vector<nlohmann::json> HelperDouble::entries(int launch, const std::string& key) const {
    std::vector<nlohmann::json> found;
    for (auto& entry : log()) {
        if (entry.value("launch", 0) == launch && entry.contains(key)) found.push_back(std::move(entry));
    }
    return found;
}

std::vector<nlohmann::json> HelperDouble::messages(int launch, int kind) const {
    std::vector<nlohmann::json> found;
    for (const auto& record : records(launch)) {
        if (record.at("kind") != kind) continue;
        const std::string hex = record.at("hex");
        std::string text;
        for (size_t at = 0; at + 1 < hex.size(); at += 2) text += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
        found.push_back(nlohmann::json::parse(text));
    }
    return found;
}

std::optional<nlohmann::json> HelperDouble::configuration(int launch) const {
    const auto found = entries(launch, "config");
    if (found.empty()) return std::nullopt;
    return nlohmann::json::parse(found.front()["config"].get<std::string>());
}

std::vector<uint8_t> HelperDouble::input(int launch) const {
    auto path = helper();
    path += ".input." + std::to_string(launch);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int HelperDouble::launches() const {
    int count = 0;
    for (auto& entry : log()) {
        if (entry.contains("environment")) count = std::max(count, entry.value("launch", 0));
    }
    return count;
}

}  // namespace vantoro::testing
