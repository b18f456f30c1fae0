#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vantoro::input {

// The browser's physical key-code names ("KeyA", "ArrowUp") and the Mac's
// virtual key codes they press. The keypad, Insert, function keys above F12,
// Fn and the context-menu key have no entry.
const std::map<std::string, uint16_t>& browserKeyTable();

}  // namespace vantoro::input
