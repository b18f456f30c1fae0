#include "tests/doubles/H264Decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vantoro::testing {
namespace {

void copyPlane(const uint8_t* from, int stride, int width, int height, std::vector<uint8_t>& to) {
    to.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        std::memcpy(&to[static_cast<size_t>(row) * width], from + static_cast<size_t>(row) * stride, static_cast<size_t>(width));
    }
}

}  // namespace

std::array<int, 3> H264Decoder::Picture::at(int x, int y) const {
    const size_t chroma = static_cast<size_t>(y / 2) * chromaWidth() + x / 2;
    return {luma[static_cast<size_t>(y) * width + x], cb[chroma], cr[chroma]};
}

H264Decoder::H264Decoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    context_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!codec || !context_ || !packet_ || !frame_) return;
    context_->thread_count = 1;
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    opened_ = avcodec_open2(context_, codec, nullptr) == 0;
}

H264Decoder::~H264Decoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
}

int H264Decoder::reorderDepth() const { return context_ ? context_->has_b_frames : 0; }

std::vector<H264Decoder::Picture> H264Decoder::decode(const std::vector<uint8_t>* accessUnit) {
    std::vector<Picture> pictures;
    if (!opened_) return pictures;
    if (accessUnit) {
        if (av_new_packet(packet_, static_cast<int>(accessUnit->size())) != 0) {
            ++errors_;
            return pictures;
        }
        std::memcpy(packet_->data, accessUnit->data(), accessUnit->size());
        errors_ += avcodec_send_packet(context_, packet_) < 0;
        av_packet_unref(packet_);
    } else {
        avcodec_send_packet(context_, nullptr);
    }
    while (avcodec_receive_frame(context_, frame_) == 0) {
        width_ = frame_->width;
        height_ = frame_->height;
        pictures.push_back(copyFrame());
        av_frame_unref(frame_);
    }
    return pictures;
}

H264Decoder::Picture H264Decoder::copyFrame() const {
    Picture picture;
    picture.width = frame_->width;
    picture.height = frame_->height;
    const int chromaHeight = (picture.height + 1) / 2;
    copyPlane(frame_->data[0], frame_->linesize[0], picture.width, picture.height, picture.luma);
    copyPlane(frame_->data[1], frame_->linesize[1], picture.chromaWidth(), chromaHeight, picture.cb);
    copyPlane(frame_->data[2], frame_->linesize[2], picture.chromaWidth(), chromaHeight, picture.cr);
    return picture;
}

}  // namespace vantoro::testing
