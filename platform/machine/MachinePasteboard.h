#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/machine/PasteboardEntry.h"

namespace vantoro::sim {

// The machine's general pasteboard, shared by every process as the system's
// is: its items in order, each the list of types it offers, and the change
// count that moves each time the pasteboard is cleared for new contents.
struct MachinePasteboard {
    // The type of plain text, UTF-8.
    static constexpr const char* plainTextType = "public.utf8-plain-text";

    using Item = std::vector<PasteboardEntry>;

    int64_t changeCount = 0;
    std::vector<Item> items;

    bool operator==(const MachinePasteboard&) const = default;

    // Empties the pasteboard for new contents and returns the new change count.
    int64_t clear();
    // Adds items after those already there; refused (invalid) for data that
    // is not standard base64.
    void append(std::vector<Item> added);
    // Another application copies: the pasteboard is cleared and holds `copied`.
    void copy(std::vector<Item> copied);
    // An item of plain text.
    static Item plainText(const std::string& text);
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MachinePasteboard, changeCount, items)

}  // namespace vantoro::sim
