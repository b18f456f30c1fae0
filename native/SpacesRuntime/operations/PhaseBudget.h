#pragma once

#include <cstddef>

namespace vantoro {

// The time one phase of a desktop operation may take, in seconds: 4 s for
// every ordinary desktop of the display (a selection may have to visit each)
// and 1.5 s for every item the phase handles, plus 10 s, kept between 30 s
// and 120 s.
namespace PhaseBudget {

double seconds(size_t ordinarySpaces, size_t items);

}  // namespace PhaseBudget
}  // namespace vantoro
