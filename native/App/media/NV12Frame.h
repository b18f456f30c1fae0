#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vantoro {

// One captured picture in the capture's pixel format '420v': 8-bit 4:2:0
// YCbCr in video range, a luma plane and one plane of interleaved Cb/Cr
// pairs at half resolution. Copies share the planes, as retained pixel
// buffers do, so handing a frame to the encoder copies no pixels.
struct NV12Frame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t lumaStride = 0;    // bytes per luma row
    int32_t chromaStride = 0;  // bytes per row of Cb/Cr pairs
    std::shared_ptr<const std::vector<uint8_t>> luma;
    std::shared_ptr<const std::vector<uint8_t>> chroma;

    // A frame with rows packed tightly (strides of width, rounded up to even).
    static NV12Frame packed(int32_t width, int32_t height, std::vector<uint8_t> luma, std::vector<uint8_t> chroma);

    int32_t chromaWidth() const { return (width + 1) / 2; }
    int32_t chromaHeight() const { return (height + 1) / 2; }
    // Positive size, strides that hold a row, and planes that hold every row.
    bool wellFormed() const;
};

}  // namespace vantoro
