#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vantoro::platform {

// One captured picture as the capture stream hands it out: '420v', 8-bit
// 4:2:0 YCbCr in video range, a luma plane and a plane of interleaved Cb/Cr
// pairs at half resolution. The planes are shared, never copied, as a
// retained pixel buffer is.
struct PixelBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    std::shared_ptr<const std::vector<uint8_t>> luma;
    std::shared_ptr<const std::vector<uint8_t>> chroma;
};

}  // namespace vantoro::platform
