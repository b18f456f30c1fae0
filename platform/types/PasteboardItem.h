#pragma once

#include <vector>

#include "platform/types/PasteboardRepresentation.h"

namespace vantoro::platform {

// One item of the pasteboard: its representations in the item's own order.
struct PasteboardItem {
    std::vector<PasteboardRepresentation> representations;

    bool operator==(const PasteboardItem&) const = default;
};

}  // namespace vantoro::platform
