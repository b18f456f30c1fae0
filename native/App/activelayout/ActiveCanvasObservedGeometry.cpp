#include "native/App/activelayout/ActiveCanvasObservedGeometry.h"

#include <array>
#include <string_view>

namespace vantoro {

int64_t ActiveCanvasObservedGeometry::subroleCode(const std::optional<std::string>& subrole) {
    static constexpr std::array<std::string_view, 5> kCoded{"AXStandardWindow", "AXDialog", "AXSystemDialog", "AXUnknown",
                                                            "AXFloatingWindow"};
    if (!subrole) return 0;
    for (size_t index = 0; index < kCoded.size(); ++index) {
        if (*subrole == kCoded[index]) return static_cast<int64_t>(index + 1);
    }
    return 0;
}

}  // namespace vantoro
