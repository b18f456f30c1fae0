#include "native/SpacesRuntime/adapter/NativeDesktopCensusFailure.h"

#include "platform/encoding/CharacterPrefix.h"

namespace vantoro {
namespace {

constexpr size_t kTextLimit = 1024;

}  // namespace

NativeDesktopCensusFailure::NativeDesktopCensusFailure(std::string primary, std::string cleanup, uint64_t original,
                                                       uint64_t current, bool unknown)
    : primary_(platform::characterPrefix(primary, kTextLimit)),
      cleanup_(platform::characterPrefix(cleanup, kTextLimit)),
      original_(original),
      current_(current),
      unknown_(unknown) {
    description_ = "Desktop census held: primary=[" + primary_ + "]; cleanup=[" + cleanup_ + "]; original=" +
                   std::to_string(original_) + ", current=" + std::to_string(current_) +
                   ", selectionUnknown=" + (unknown_ ? "true" : "false") + ". Preserve journals; no selection was replayed.";
}

}  // namespace vantoro
