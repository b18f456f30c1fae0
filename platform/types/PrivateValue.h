#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/types/Point.h"
#include "platform/types/Size.h"
#include "platform/types/VirtualDisplayMode.h"

namespace vantoro::platform {

// A value set by key on an object of a private class: a number, a text, a
// point, a size or a list of modes.
using PrivateValue = std::variant<uint64_t, double, std::string, Point, Size, std::vector<VirtualDisplayMode>>;

// The kind of PrivateValue that holds a T.
template <typename T>
size_t privateKind() {
    return PrivateValue(std::in_place_type<T>).index();
}

}  // namespace vantoro::platform
