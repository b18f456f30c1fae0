#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/types/AXValue.h"

namespace vantoro {

// The pieces the adapter's readings of the window server and the
// accessibility tree share: the bounds of an answer they accept (a larger one
// is refused, never cut short), the refusal itself and the text of a value.
namespace AdapterReadValues {

inline constexpr size_t kMaximumDisplays = 16;
inline constexpr size_t kMaximumListRows = 8192;
inline constexpr size_t kMaximumWindowSpaces = 128;

[[noreturn]] inline void fail(NativeSpaceFailure::Case value) { throw NativeSpaceFailure(value); }

inline const std::string* textOf(const platform::AXValue& value) { return std::get_if<std::string>(&value); }

}  // namespace AdapterReadValues
}  // namespace vantoro
