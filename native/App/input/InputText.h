#pragma once

#include <string>
#include <vector>

namespace vantoro::input {

// Text as the input controller types it.
namespace InputText {

// Its length in UTF-16 units.
size_t utf16Length(const std::string& text);
// Its characters (extended grapheme clusters), each as UTF-16 units, in order.
std::vector<std::u16string> characters(const std::string& text);

}  // namespace InputText
}  // namespace vantoro::input
