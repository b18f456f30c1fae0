#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace vantoro::testing {

// libavcodec's H.264 decoder, one access unit at a time, as the browser
// decodes the stream: without frame threads and with low delay, so each
// picture leaves as soon as its unit is in.
class H264Decoder {
public:
    // One decoded picture, planar 4:2:0, each plane packed without padding.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> luma;  // width x height
        std::vector<uint8_t> cb;    // (width + 1) / 2 x (height + 1) / 2
        std::vector<uint8_t> cr;

        int chromaWidth() const { return (width + 1) / 2; }
        // Y, Cb and Cr at a pixel.
        std::array<int, 3> at(int x, int y) const;
    };

    H264Decoder();
    ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    bool opened() const { return opened_; }
    // How many pictures the decoder holds back for reordering.
    int reorderDepth() const;

    // Decodes one access unit (none: drains the decoder); the pictures it completes.
    std::vector<Picture> decode(const std::vector<uint8_t>* accessUnit);
    // Units the decoder refused so far.
    int errors() const { return errors_; }
    // The size of the last picture.
    int width() const { return width_; }
    int height() const { return height_; }

private:
    Picture copyFrame() const;

    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool opened_ = false;
    int errors_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace vantoro::testing
