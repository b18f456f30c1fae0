#include "native/App/diagnostics/MatchedCaptureProbe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <QBuffer>
#include <QImage>

#include "platform/files/DurableFileError.h"
#include "platform/files/DurableFileOperations.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using platform::DurableFileError;
using Step = DurableFileError::Step;

constexpr const char* kCompositionNames[] = {
    "composition-before.json",    "composition-after-B.json",    "composition-after-C.json", "composition-B-full.png",
    "composition-C-excluded.png", "composition-comparison.json", "composition-failure.json"};
constexpr const char* kDecodeNote =
    "Decode the complete capture-file stream; individual non-IDR access units require earlier reference frames.";

uint8_t clampByte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// One '420v' pixel (BT.709, video range) as RGB, the inverse of how the
// capture fills its frames.
void toRgb(uint8_t luma, uint8_t cb, uint8_t cr, uchar* rgb) {
    const double y = (luma - 16) / 219.0;
    const double u = (cb - 128) / 224.0;
    const double v = (cr - 128) / 224.0;
    rgb[0] = clampByte(255 * (y + 1.5748 * v));
    rgb[1] = clampByte(255 * (y - 0.1873 * u - 0.4681 * v));
    rgb[2] = clampByte(255 * (y + 1.8556 * u));
}

QImage rgbImage(const NV12Frame& frame) {
    QImage image(frame.width, frame.height, QImage::Format_RGB888);
    if (image.isNull()) return image;
    for (int32_t row = 0; row < frame.height; ++row) {
        const uint8_t* luma = frame.luma->data() + size_t(row) * frame.lumaStride;
        const uint8_t* pairs = frame.chroma->data() + size_t(row / 2) * frame.chromaStride;
        uchar* out = image.scanLine(row);
        for (int32_t column = 0; column < frame.width; ++column) {
            toRgb(luma[column], pairs[(column / 2) * 2], pairs[(column / 2) * 2 + 1], out + 3 * column);
        }
    }
    return image;
}

nlohmann::json parsedBack(const nlohmann::ordered_json& record) { return nlohmann::json::parse(record.dump()); }

}  // namespace

MatchedCaptureProbe::MatchedCaptureProbe(const std::filesystem::path& directory)
    : last_(-std::numeric_limits<double>::infinity()) {
    if (::mkdir(directory.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("mkdir", directory, std::error_code(errno, std::generic_category()));
    }
    directory_ = platform::FileDescriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory_) {
        throw std::filesystem::filesystem_error("open", directory, std::error_code(errno, std::generic_category()));
    }
}

std::optional<int64_t> MatchedCaptureProbe::key(MediaTime time) {
    if (!time.valid() || !std::isfinite(time.seconds())) return std::nullopt;
    return time.microseconds();
}

std::optional<std::string> MatchedCaptureProbe::png(const NV12Frame& frame) {
    if (frame.width > maxImageSide || frame.height > maxImageSide) return std::nullopt;
    return pngOfAnySize(frame);
}

std::optional<std::string> MatchedCaptureProbe::pngOfAnySize(const NV12Frame& frame) {
    if (!frame.wellFormed()) return std::nullopt;
    const QImage image = rgbImage(frame);
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

void MatchedCaptureProbe::write(std::string_view bytes, const std::string& name) {
    const auto size = int64_t(bytes.size());
    if (size > maxFileBytes || written_ + size > maxTotalBytes)
        throw DurableFileError(Step::write, {ENOSPC, std::generic_category()});
    auto& operations = platform::DurableFileOperations::current();
    platform::FileDescriptor file(operations.createExclusive(directory_.get(), name.c_str(), 0600));
    if (!file) throw DurableFileError(Step::create, {EEXIST, std::generic_category()});
    if (const auto error = operations.writeAll(file, bytes)) throw DurableFileError(Step::write, error);
    if (operations.syncFile(file.get()) != 0) throw DurableFileError(Step::fileSync, {errno, std::generic_category()});
    written_ += size;
}

std::optional<int64_t> MatchedCaptureProbe::candidate(const NV12Frame& frame, MediaTime source, MediaTime submitted,
                                                      uint32_t sourceDisplay, const std::optional<DiagnosticFrame>& sourceFrame,
                                                      const std::optional<DiagnosticFrame>& submissionFrame) {
    std::lock_guard guard(lock_);
    if (closed_ || entries_.size() >= maxEntries) return std::nullopt;
    const auto sourceKey = key(source);
    const auto submittedKey = key(submitted);
    if (!sourceKey || !submittedKey) return std::nullopt;
    if (submitted.seconds() - last_ < minimumSpacingSeconds) return std::nullopt;
    last_ = submitted.seconds();
    const auto index = int64_t(entries_.size());
    nlohmann::json entry = {{"index", index},
                            {"sourcePTSUs", *sourceKey},
                            {"submittedPTSUs", *submittedKey},
                            {"width", frame.width},
                            {"height", frame.height},
                            {"accepted", false},
                            {"encoded", false},
                            {"hostContextAvailable", false},
                            {"candidateAtUptime", platform::Clock::current().uptimeSeconds()},
                            {"sourceDisplay", sourceDisplay}};
    if (sourceFrame && sourceFrame->finite()) entry["sourceSCK"] = parsedBack(sourceFrame->toJson());
    if (submissionFrame && submissionFrame->finite()) entry["submissionSCK"] = parsedBack(submissionFrame->toJson());
    const std::string name = "source-" + std::to_string(index) + ".png";
    try {
        const auto picture = png(frame);
        if (!picture) throw DurableFileError(Step::write, {EINVAL, std::generic_category()});
        write(*picture, name);
        entry["rawFile"] = name;
    } catch (const std::exception&) {
        entry["rawWriteFailed"] = true;
    }
    entries_.push_back(std::move(entry));
    return index;
}

nlohmann::json* MatchedCaptureProbe::entryAt(int64_t submittedMicroseconds) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const nlohmann::json& entry) {
        return entry["submittedPTSUs"].get<int64_t>() == submittedMicroseconds;
    });
    return found == entries_.end() ? nullptr : &*found;
}

void MatchedCaptureProbe::accepted(MediaTime submitted, bool taken) {
    const auto submittedKey = key(submitted);
    std::lock_guard guard(lock_);
    if (!submittedKey || closed_) return;
    if (auto* entry = entryAt(*submittedKey)) (*entry)["accepted"] = taken;
}

void MatchedCaptureProbe::encoded(const std::vector<uint8_t>& accessUnit, int64_t ptsMicroseconds) {
    std::lock_guard guard(lock_);
    if (closed_) return;
    auto* entry = entryAt(ptsMicroseconds);
    if (!entry || (*entry)["encoded"].get<bool>()) return;
    const std::string name = "encoded-" + std::to_string((*entry)["index"].get<int64_t>()) + ".h264";
    try {
        write({reinterpret_cast<const char*>(accessUnit.data()), accessUnit.size()}, name);
        (*entry)["encodedFile"] = name;
        (*entry)["encoded"] = true;
        (*entry)["encodedPTSUs"] = ptsMicroseconds;
    } catch (const std::exception&) {
        (*entry)["encodedWriteFailed"] = true;
    }
}

void MatchedCaptureProbe::context(const MatchedProbeHostContext& sampled, std::optional<int64_t> index) {
    std::lock_guard guard(lock_);
    if (closed_ || !sampled.usable()) return;
    if (!index) {
        startContext_ = sampled;
        return;
    }
    if (*index < 0 || *index >= int64_t(entries_.size())) return;
    auto& entry = entries_[size_t(*index)];
    try {
        entry["hostContext"] = parsedBack(sampled.toJson());
    } catch (const std::exception&) {
        return;
    }
    entry["hostContextAvailable"] = true;
    if (const auto found = entry.find("candidateAtUptime"); found != entry.end() && found->is_number()) {
        entry["hostContextDelayMs"] = std::max(0.0, (sampled.sampledAt - found->get<double>()) * 1000);
    }
}

void MatchedCaptureProbe::finish() {
    std::lock_guard guard(lock_);
    if (closed_) return;
    closed_ = true;
    nlohmann::json summary = {
        {"format", 2}, {"probeOnly", true}, {"ptsUnits", "microseconds"}, {"frames", entries_}, {"decodeNote", kDecodeNote}};
    if (startContext_) {
        try {
            summary["afterStartHostContext"] = parsedBack(startContext_->toJson());
        } catch (const std::exception&) {
            // An unencodable start context is left out, as the format allows.
        }
    }
    // nlohmann::json keeps every object's keys sorted.
    write(summary.dump(2), summaryName);
}

void MatchedCaptureProbe::storeCompositionArtifact(std::string_view bytes, const std::string& name) {
    std::lock_guard guard(lock_);
    const bool known = std::any_of(std::begin(kCompositionNames), std::end(kCompositionNames),
                                   [&](const char* composition) { return name == composition; });
    if (closed_ || !known) throw DurableFileError(Step::create, {EINVAL, std::generic_category()});
    write(bytes, name);
}

}  // namespace vantoro
