#include "native/App/access/GeneralPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vantoro {
namespace {

QClipboard* systemClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::clipboard();
}

}  // namespace

GeneralPasteboard& GeneralPasteboard::shared() {
    static GeneralPasteboard* pasteboard = new GeneralPasteboard();  // lives as long as the process
    return *pasteboard;
}

GeneralPasteboard::GeneralPasteboard() {
    if (QClipboard* clipboard = systemClipboard()) {
        QObject::connect(clipboard, &QClipboard::dataChanged, this, [this] { ++changeCount_; });
    }
}

std::vector<std::string> GeneralPasteboard::types() const {
    std::vector<std::string> names;
    QClipboard* clipboard = systemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) return names;
    for (const QString& format : data->formats()) names.push_back(format.toStdString());
    return names;
}

std::optional<std::string> GeneralPasteboard::plainText() const {
    QClipboard* clipboard = systemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

}  // namespace vantoro
