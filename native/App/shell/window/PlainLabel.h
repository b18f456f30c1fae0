#pragma once

#include <memory>

#include <QLabel>
#include <QString>

namespace vantoro::shell {

// A label of `text` as the window's construction makes it: word-wrapped when `wraps`, and plain
// text, since names and answers from outside are set on it later.
inline std::unique_ptr<QLabel> label(const char* text, bool wraps) {
    auto made = std::make_unique<QLabel>(QString::fromUtf8(text));
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(wraps);
    return made;
}

}  // namespace vantoro::shell
