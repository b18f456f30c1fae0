#include "platform/machine/MachinePasteboard.h"

#include <span>

#include "platform/encoding/Base64.h"
#include "platform/machine/SimError.h"

namespace vantoro::sim {

int64_t MachinePasteboard::clear() {
    items.clear();
    return ++changeCount;
}

namespace {

void requireBase64(const std::vector<MachinePasteboard::Item>& items) {
    for (const auto& item : items) {
        for (const auto& entry : item) {
            if (entry.data && !platform::Base64::decode(*entry.data)) {
                throw SimError(SimError::Case::invalid, "the data of pasteboard type \"" + entry.type + "\" is not base64");
            }
        }
    }
}

}  // namespace

void MachinePasteboard::append(std::vector<Item> added) {
    requireBase64(added);
    for (auto& item : added) items.push_back(std::move(item));
}

void MachinePasteboard::copy(std::vector<Item> copied) {
    requireBase64(copied);
    clear();
    items = std::move(copied);
}

MachinePasteboard::Item MachinePasteboard::plainText(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return {PasteboardEntry{plainTextType, platform::Base64::encode(std::span(bytes, text.size()))}};
}

}  // namespace vantoro::sim
