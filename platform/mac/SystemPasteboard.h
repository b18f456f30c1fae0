#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types/PasteboardItem.h"

namespace vantoro::platform {

// The general pasteboard, shared by every application of the machine: what
// the application framework's pasteboard offers. Every call is one simulated
// operation, so a test can fail it or change the machine just before it (a
// "mutate" rule: another application copying at that moment).
namespace SystemPasteboard {

// The type of plain text (UTF-8).
inline constexpr const char* plainTextType = "public.utf8-plain-text";

// "pasteboardChangeCount": moves each time the pasteboard is cleared for new
// contents; 0 when the machine cannot be read. A "return" rule answers its
// integer value.
int64_t changeCount();
// "pasteboardItems": the types each item lists, in order; nothing under a
// "fail" rule or when the machine cannot be read.
std::optional<std::vector<std::vector<std::string>>> itemTypes();
// "pasteboardData": the bytes item `item` holds for `type`; nothing when the
// item or type is gone, its owner cannot provide the data, or under a "fail" rule.
std::optional<std::vector<uint8_t>> data(size_t item, const std::string& type);
// "pasteboardString": the plain text of the first item that has some;
// nothing without one or under a "fail" rule.
std::optional<std::string> string();
// "pasteboardClear": empties the pasteboard for new contents and returns the
// new change count; under a "fail" rule nothing changes and the count stays.
int64_t clearContents();
// "pasteboardWrite": adds `items` after those already there; false (nothing
// written) under a "fail" rule or when the machine cannot be written.
bool writeObjects(const std::vector<PasteboardItem>& items);

}  // namespace SystemPasteboard
}  // namespace vantoro::platform
