#include "native/App/input/ModifierFlags.h"

#include "platform/types/EventFlags.h"

namespace vantoro::input {
namespace {

bool holds(const std::set<uint16_t>& keys, uint16_t left, uint16_t right) { return keys.count(left) || keys.count(right); }

}  // namespace

uint64_t heldModifierFlags(const std::set<uint16_t>& keys) {
    using namespace platform::EventFlags;
    uint64_t flags = 0;
    if (holds(keys, 55, 54)) flags |= command;
    if (holds(keys, 56, 60)) flags |= shift;
    if (holds(keys, 58, 61)) flags |= option;
    if (holds(keys, 59, 62)) flags |= control;
    return flags;
}

uint64_t keyEventFlags(const std::set<uint16_t>& keys, uint64_t systemFlags) {
    using namespace platform::EventFlags;
    return heldModifierFlags(keys) | (systemFlags & (numericPad | secondaryFunction));
}

}  // namespace vantoro::input
