#include "native/App/shell/base/LoginItem.h"

#include <system_error>

#include <QSaveFile>
#include <QString>

#include "platform/files/BundleInfo.h"
#include "platform/files/Directories.h"

namespace vantoro::shell::LoginItem {
namespace {

std::string entryText(const std::filesystem::path& program) {
    return "[Desktop Entry]\nType=Application\nName=Vantoro\nExec=\"" + program.string() + "\"\nX-GNOME-Autostart-enabled=true\n";
}

}  // namespace

std::filesystem::path entryPath() { return platform::Directories::configuration() / "autostart" / "com.vantoro.mac.desktop"; }

void registerItem() {
    const auto bundle = platform::BundleInfo::main();
    if (!bundle) throw LoginItemError("the program does not run from its bundle");
    std::error_code error;
    std::filesystem::create_directories(entryPath().parent_path(), error);
    if (error) throw LoginItemError("the autostart folder cannot be made: " + error.message());
    QSaveFile file(QString::fromStdString(entryPath().string()));
    const std::string text = entryText(bundle->executable());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 || !file.commit()) {
        throw LoginItemError("the autostart entry cannot be written: " + file.errorString().toStdString());
    }
}

void unregisterItem() {
    std::error_code error;
    std::filesystem::remove(entryPath(), error);
    if (error) throw LoginItemError("the autostart entry cannot be removed: " + error.message());
}

bool isRegistered() {
    std::error_code error;
    return std::filesystem::is_regular_file(entryPath(), error);
}

}  // namespace vantoro::shell::LoginItem
