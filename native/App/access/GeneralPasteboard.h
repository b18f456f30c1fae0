#pragma once

#include <atomic>

#include <QObject>

#include "native/App/access/Pasteboard.h"

namespace vantoro {

// The system clipboard (QClipboard) as a Pasteboard. Its change count starts
// at 0 when first used and moves on every change Qt reports; the marker types
// are MIME formats of the same names. Main thread only; needs a
// QGuiApplication (without one the pasteboard is empty and never changes).
class GeneralPasteboard final : public QObject, public Pasteboard {
public:
    static GeneralPasteboard& shared();

    int64_t changeCount() const override { return changeCount_; }
    std::vector<std::string> types() const override;
    std::optional<std::string> plainText() const override;

private:
    GeneralPasteboard();
    int64_t changeCount_ = 0;
};

}  // namespace vantoro
