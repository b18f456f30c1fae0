#include "native/App/media/NV12Frame.h"

namespace vantoro {

NV12Frame NV12Frame::packed(int32_t width, int32_t height, std::vector<uint8_t> luma, std::vector<uint8_t> chroma) {
    NV12Frame frame;
    frame.width = width;
    frame.height = height;
    frame.lumaStride = width;
    frame.chromaStride = 2 * ((width + 1) / 2);
    frame.luma = std::make_shared<const std::vector<uint8_t>>(std::move(luma));
    frame.chroma = std::make_shared<const std::vector<uint8_t>>(std::move(chroma));
    return frame;
}

bool NV12Frame::wellFormed() const {
    if (width <= 0 || height <= 0 || !luma || !chroma) return false;
    if (lumaStride < width || chromaStride < 2 * chromaWidth()) return false;
    const auto lumaBytes = static_cast<uint64_t>(lumaStride) * static_cast<uint64_t>(height - 1) + static_cast<uint64_t>(width);
    const auto chromaBytes = static_cast<uint64_t>(chromaStride) * static_cast<uint64_t>(chromaHeight() - 1) +
                             2 * static_cast<uint64_t>(chromaWidth());
    return luma->size() >= lumaBytes && chroma->size() >= chromaBytes;
}

}  // namespace vantoro
