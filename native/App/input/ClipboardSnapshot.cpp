#include "native/App/input/ClipboardSnapshot.h"

#include <optional>
#include <set>
#include <string>

#include "native/App/input/AcceptanceHeld.h"
#include "platform/mac/SystemPasteboard.h"

namespace vantoro::input {
namespace {

namespace Pasteboard = platform::SystemPasteboard;
using ItemTypes = std::vector<std::vector<std::string>>;

std::set<std::string> typesOf(const platform::PasteboardItem& item) {
    std::set<std::string> types;
    for (const auto& representation : item.representations) types.insert(representation.type);
    return types;
}

// The types each item lists. A pasteboard with no items answers an empty
// list; one whose items cannot be read answers nothing, which must never
// count as empty: a save would then overwrite the clipboard, and a restore
// would "verify" one it had just cleared.
ItemTypes readItemTypes() {
    std::optional<ItemTypes> listed = Pasteboard::itemTypes();
    if (!listed) throw AcceptanceHeld(AcceptanceHeld::Case::clipboardUnavailable);
    return std::move(*listed);
}

}  // namespace

ClipboardSnapshot ClipboardSnapshot::save() {
    const int64_t before = Pasteboard::changeCount();
    const ItemTypes listed = readItemTypes();
    std::vector<platform::PasteboardItem> items;
    for (size_t index = 0; index < listed.size(); ++index) {
        auto& item = items.emplace_back();
        for (const auto& type : listed[index]) {
            auto data = Pasteboard::data(index, type);
            if (!data) throw AcceptanceHeld(AcceptanceHeld::Case::clipboardUnavailable);
            item.representations.push_back({type, std::move(*data)});
        }
    }
    if (Pasteboard::changeCount() != before) throw AcceptanceHeld(AcceptanceHeld::Case::clipboardChanged);
    return ClipboardSnapshot(before, std::move(items));
}

void ClipboardSnapshot::writeBack() const {
    Pasteboard::clearContents();
    if (!items_.empty() && !Pasteboard::writeObjects(items_)) throw AcceptanceHeld(AcceptanceHeld::Case::clipboardUnavailable);
    if (!matchesPasteboard()) throw AcceptanceHeld(AcceptanceHeld::Case::clipboardUnavailable);
}

bool ClipboardSnapshot::matchesPasteboard() const {
    const ItemTypes listed = readItemTypes();
    if (listed.size() != items_.size()) return false;
    for (size_t index = 0; index < items_.size(); ++index) {
        if (std::set<std::string>(listed[index].begin(), listed[index].end()) != typesOf(items_[index])) return false;
        for (const auto& representation : items_[index].representations) {
            if (Pasteboard::data(index, representation.type) != representation.data) return false;
        }
    }
    return true;
}

}  // namespace vantoro::input
