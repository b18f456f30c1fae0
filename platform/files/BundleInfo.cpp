#include "platform/files/BundleInfo.h"

#include <cstdlib>
#include <map>

#include <QFile>
#include <QXmlStreamReader>

#include "platform/files/Directories.h"

namespace vantoro::platform {
namespace {

struct PlistValue {
    std::string kind;  // element name: string, integer, true, false, ...
    std::string text;
};

// Reads the top-level dictionary of an XML property list; nested containers
// are skipped since the bundle reads only scalar keys.
std::optional<std::map<std::string, PlistValue>> readTopDictionary(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QXmlStreamReader xml(&in);
    if (!xml.readNextStartElement() || xml.name() != u"plist") return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != u"dict") return std::nullopt;
    std::map<std::string, PlistValue> values;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key") return std::nullopt;
        const std::string key = xml.readElementText().toStdString();
        if (!xml.readNextStartElement()) return std::nullopt;
        PlistValue value{xml.name().toString().toStdString(), {}};
        if (value.kind == "dict" || value.kind == "array") {
            xml.skipCurrentElement();
        } else {
            value.text = xml.readElementText(QXmlStreamReader::SkipChildElements).toStdString();
        }
        values[key] = value;
    }
    if (xml.hasError()) return std::nullopt;
    return values;
}

}  // namespace

std::optional<BundleInfo> BundleInfo::load(const std::filesystem::path& bundle) {
    auto values = readTopDictionary(bundle / "Contents" / "Info.plist");
    if (!values) return std::nullopt;
    BundleInfo info;
    info.url = bundle;
    auto stringValue = [&](const std::string& key) -> std::string {
        auto it = values->find(key);
        return it != values->end() && it->second.kind == "string" ? it->second.text : std::string();
    };
    info.identifier = stringValue("CFBundleIdentifier");
    info.shortVersion = stringValue("CFBundleShortVersionString");
    if (auto it = values->find("VantoroJournalReaderVersion"); it != values->end() && it->second.kind == "integer") {
        char* end = nullptr;
        const long long number = std::strtoll(it->second.text.c_str(), &end, 10);
        if (!it->second.text.empty() && *end == '\0') info.journalReaderVersion = number;
    }
    return info;
}

std::optional<std::filesystem::path> BundleInfo::mainURL() {
    if (const char* value = std::getenv("VANTORO_MAIN_BUNDLE"); value && value[0] == '/') return value;
    const auto exe = Directories::executable();
    const auto macos = exe.parent_path();
    if (macos.filename() == "MacOS" && macos.parent_path().filename() == "Contents") {
        return macos.parent_path().parent_path();
    }
    return std::nullopt;
}

std::optional<BundleInfo> BundleInfo::main() {
    auto url = mainURL();
    return url ? load(*url) : std::nullopt;
}

}  // namespace vantoro::platform
