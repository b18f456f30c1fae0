#pragma once

#include <memory>

#include <QLabel>
#include <QString>

namespace vantoro::shell {

// A label of `text` as the window's construction makes it: word-wrapped when `wraps`.
inline std::unique_ptr<QLabel> label(const char* text, bool wraps) {
    auto made = std::make_unique<QLabel>(QString::fromUtf8(text));
    made->setWordWrap(wraps);
    return made;
}

}  // namespace vantoro::shell
