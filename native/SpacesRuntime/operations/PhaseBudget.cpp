#include "native/SpacesRuntime/operations/PhaseBudget.h"

#include <algorithm>

namespace vantoro::PhaseBudget {

double seconds(size_t ordinarySpaces, size_t items) {
    const double wanted = 4.0 * static_cast<double>(ordinarySpaces) + 1.5 * static_cast<double>(items) + 10.0;
    return std::clamp(wanted, 30.0, 120.0);
}

}  // namespace vantoro::PhaseBudget
