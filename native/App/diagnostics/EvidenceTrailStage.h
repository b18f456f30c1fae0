#pragma once

#include <cstdint>

namespace vantoro {

// The numeric trail's stage of noted evidence: arg1 carries the code of what
// a step saw or did (none for a timed context read).
inline constexpr int64_t kEvidenceStage = 11;

}  // namespace vantoro
