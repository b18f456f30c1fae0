#include "platform/mac/SystemPasteboard.h"

#include "platform/encoding/Base64.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::SystemPasteboard {
namespace {

using sim::MachinePasteboard;

// The bytes of `type` in `item`, when the item offers them.
std::optional<std::vector<uint8_t>> bytesOf(const MachinePasteboard::Item& item, const std::string& type) {
    for (const auto& entry : item) {
        if (entry.type == type) return entry.data ? Base64::decode(*entry.data) : std::nullopt;
    }
    return std::nullopt;
}

MachinePasteboard::Item stored(const PasteboardItem& item) {
    MachinePasteboard::Item entries;
    for (const auto& representation : item.representations) {
        entries.push_back({representation.type, Base64::encode(representation.data)});
    }
    return entries;
}

}  // namespace

int64_t changeCount() {
    const auto call = sim::SimulatedOperation::call("pasteboardChangeCount");
    if (!call) return 0;
    if (const auto* value = sim::SimulatedOperation::returned(*call); value && value->is_number_integer()) {
        return value->get<int64_t>();
    }
    return call->state->pasteboard.changeCount;
}

std::optional<std::vector<std::vector<std::string>>> itemTypes() {
    const auto call = sim::SimulatedOperation::call("pasteboardItems");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    std::vector<std::vector<std::string>> types;
    for (const auto& item : call->state->pasteboard.items) {
        auto& listed = types.emplace_back();
        for (const auto& entry : item) listed.push_back(entry.type);
    }
    return types;
}

std::optional<std::vector<uint8_t>> data(size_t item, const std::string& type) {
    const auto call = sim::SimulatedOperation::call("pasteboardData");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    const auto& items = call->state->pasteboard.items;
    if (item >= items.size()) return std::nullopt;
    return bytesOf(items[item], type);
}

std::optional<std::string> string() {
    const auto call = sim::SimulatedOperation::call("pasteboardString");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    for (const auto& item : call->state->pasteboard.items) {
        if (const auto bytes = bytesOf(item, plainTextType)) return std::string(bytes->begin(), bytes->end());
    }
    return std::nullopt;
}

int64_t clearContents() {
    const auto call = sim::SimulatedOperation::call("pasteboardClear");
    if (!call) return 0;
    if (sim::SimulatedOperation::failed(*call)) return call->state->pasteboard.changeCount;
    try {
        return sim::SimulatedMac::open().transact([](sim::SimState& state) { return state.pasteboard.clear(); });
    } catch (const sim::SimError&) {
        return call->state->pasteboard.changeCount;
    }
}

bool writeObjects(const std::vector<PasteboardItem>& items) {
    const auto call = sim::SimulatedOperation::call("pasteboardWrite");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    std::vector<MachinePasteboard::Item> added;
    for (const auto& item : items) added.push_back(stored(item));
    try {
        sim::SimulatedMac::open().transact([&](sim::SimState& state) { state.pasteboard.append(added); });
        return true;
    } catch (const sim::SimError&) {
        return false;
    }
}

}  // namespace vantoro::platform::SystemPasteboard
