#include "native/App/input/InputText.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace vantoro::input::InputText {

size_t utf16Length(const std::string& text) { return static_cast<size_t>(QString::fromStdString(text).size()); }

std::vector<std::u16string> characters(const std::string& text) {
    const QString string = QString::fromStdString(text);
    std::vector<std::u16string> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end <= start) continue;
        const QString character = string.mid(start, end - start);
        result.emplace_back(reinterpret_cast<const char16_t*>(character.utf16()), static_cast<size_t>(character.size()));
        start = end;
    }
    return result;
}

}  // namespace vantoro::input::InputText
