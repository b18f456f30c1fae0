#include "platform/files/UserDefaults.h"

#include <charconv>
#include <cstdio>

#include <QByteArray>
#include <QSettings>
#include <QString>

#include "platform/files/Directories.h"

namespace vantoro::platform {
namespace {

// QSettings' file formats keep no value types on Linux, so each value is
// stored as a tagged string: "b:", "s:", "i:", "d:" or "x:" (base64 data).
std::optional<std::string> tagged(const std::string& path, const std::string& key, char tag) {
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    const QVariant value = settings.value(QString::fromStdString(key));
    if (!value.isValid()) return std::nullopt;
    const std::string text = value.toString().toStdString();
    if (text.size() < 2 || text[0] != tag || text[1] != ':') return std::nullopt;
    return text.substr(2);
}

void store(const std::string& path, const std::string& key, char tag, const std::string& text) {
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    settings.setValue(QString::fromStdString(key), QString::fromStdString(std::string{tag, ':'} + text));
}

}  // namespace

UserDefaults UserDefaults::standard() {
    return UserDefaults((Directories::configuration() / "Vantoro" / "com.vantoro.mac.ini").string());
}

std::optional<bool> UserDefaults::boolForKey(const std::string& key) const {
    auto text = tagged(path_, key, 'b');
    if (!text) return std::nullopt;
    if (*text == "true") return true;
    if (*text == "false") return false;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const { return tagged(path_, key, 's'); }

std::optional<int64_t> UserDefaults::integerForKey(const std::string& key) const {
    auto text = tagged(path_, key, 'i');
    if (!text) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::optional<double> UserDefaults::doubleForKey(const std::string& key) const {
    auto text = tagged(path_, key, 'd');
    if (!text) return std::nullopt;
    bool ok = false;
    const double value = QString::fromStdString(*text).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<std::vector<uint8_t>> UserDefaults::dataForKey(const std::string& key) const {
    auto text = tagged(path_, key, 'x');
    if (!text) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::vector<uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

void UserDefaults::setBool(const std::string& key, bool value) { store(path_, key, 'b', value ? "true" : "false"); }

void UserDefaults::setString(const std::string& key, const std::string& value) { store(path_, key, 's', value); }

void UserDefaults::setInteger(const std::string& key, int64_t value) { store(path_, key, 'i', std::to_string(value)); }

void UserDefaults::setDouble(const std::string& key, double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    store(path_, key, 'd', buffer);
}

void UserDefaults::setData(const std::string& key, const std::vector<uint8_t>& value) {
    QByteArray bytes(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    store(path_, key, 'x', bytes.toBase64().toStdString());
}

void UserDefaults::remove(const std::string& key) {
    QSettings settings(QString::fromStdString(path_), QSettings::IniFormat);
    settings.remove(QString::fromStdString(key));
}

bool UserDefaults::synchronize() {
    QSettings settings(QString::fromStdString(path_), QSettings::IniFormat);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace vantoro::platform
