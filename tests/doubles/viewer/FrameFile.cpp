#include "tests/doubles/viewer/FrameFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace vantoro::testing {
namespace {

constexpr char kMagic[4] = {'V', 'T', 'F', 'R'};

struct Header {
    char magic[4];
    uint64_t sequence;
    int64_t decodedNanoseconds;
    int64_t presentationMicroseconds;
    int32_t width;
    int32_t height;
};

size_t chromaSize(const H264Decoder::Picture& picture) {
    return static_cast<size_t>(picture.chromaWidth()) * ((picture.height + 1) / 2);
}

}  // namespace

bool FrameFile::write(const std::filesystem::path& path, const FrameFile& frame) {
    const H264Decoder::Picture& picture = frame.picture;
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.sequence = frame.sequence;
    header.decodedNanoseconds = frame.decodedNanoseconds;
    header.presentationMicroseconds = frame.presentationMicroseconds;
    header.width = picture.width;
    header.height = picture.height;
    auto part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        for (const auto* plane : {&picture.luma, &picture.cb, &picture.cr}) {
            out.write(reinterpret_cast<const char*>(plane->data()), static_cast<std::streamsize>(plane->size()));
        }
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    return !error;
}

std::optional<FrameFile> FrameFile::read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    Header header{};
    if (bytes.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.width <= 0 || header.height <= 0) return std::nullopt;
    FrameFile file{
        header.sequence, header.decodedNanoseconds, header.presentationMicroseconds, {header.width, header.height, {}, {}, {}}};
    const size_t luma = static_cast<size_t>(header.width) * header.height;
    const size_t chroma = chromaSize(file.picture);
    if (bytes.size() != sizeof header + luma + 2 * chroma) return std::nullopt;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + sizeof header;
    file.picture.luma.assign(data, data + luma);
    file.picture.cb.assign(data + luma, data + luma + chroma);
    file.picture.cr.assign(data + luma + chroma, data + luma + 2 * chroma);
    return file;
}

std::optional<uint64_t> FrameFile::sequenceAt(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Header header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return std::nullopt;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return std::nullopt;
    return header.sequence;
}

}  // namespace vantoro::testing
