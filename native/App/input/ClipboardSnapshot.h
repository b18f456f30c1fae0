#pragma once

#include <cstdint>
#include <vector>

#include "platform/types/PasteboardItem.h"

namespace vantoro::input {

// The user's clipboard held in memory only: every representation of every
// item of the general pasteboard, in order, with the change count it was
// taken at. Nothing of it is ever written anywhere but back to the pasteboard.
class ClipboardSnapshot {
public:
    // Takes the copy. Throws AcceptanceHeld clipboardUnavailable when the
    // pasteboard cannot list its items or provide the data of a type an item lists, and
    // clipboardChanged when the change count moved while it was read; the
    // pasteboard is never written.
    static ClipboardSnapshot save();

    int64_t changeCount() const { return changeCount_; }
    const std::vector<platform::PasteboardItem>& items() const { return items_; }

    // Clears the pasteboard, writes the saved items back (none for a saved
    // empty clipboard) and reads them back: the same number of items, each
    // with the same set of types and every saved representation's bytes
    // equal. Throws AcceptanceHeld clipboardUnavailable when the pasteboard
    // refuses the items, cannot list them on the read-back, or any of that differs.
    void writeBack() const;

private:
    ClipboardSnapshot(int64_t changeCount, std::vector<platform::PasteboardItem> items)
        : changeCount_(changeCount), items_(std::move(items)) {}
    bool matchesPasteboard() const;

    int64_t changeCount_;
    std::vector<platform::PasteboardItem> items_;
};

}  // namespace vantoro::input
