#include "native/App/media/EncoderThreads.h"

#include <algorithm>

namespace vantoro {

int EncoderThreads::forPicture(int32_t /*width*/, int32_t height, unsigned cores) {
    const int byRows = std::max(1, height / rowsPerThread);
    return std::clamp(byRows, 1, std::max(1, static_cast<int>(cores)));
}

}  // namespace vantoro
