// The video encoder against raw libx264 driven with the same settings on the
// same frames, x264's own thread choice against the project's, and a sweep of
// thread counts, the measurement the project's thread rule was chosen from.
// Every comparison runs in interleaved rounds (bench/support); each run opens
// a fresh encoder, encodes the same scrolling-desktop frames and closes it.
// Also Opus encoding time as a fraction of the audio's duration.
//
// Usage: EncoderBench [rounds | smoke]   (default 9 rounds)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <x264.h>

#include "native/App/media/AudioEncoder.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/NV12Frame.h"
#include "native/App/media/VideoEncoder.h"
#include "bench/support/InterleavedRounds.h"
#include "bench/support/RunArguments.h"
#include "native/App/media/EncoderThreads.h"
#include "native/App/media/MotionQuality.h"
#include "platform/process/UsableCpus.h"

using namespace vantoro;
using bench::Contender;
using bench::InterleavedRounds;
using bench::RatioOf;

namespace {

struct Picture {
    int width;
    int height;
};

// What the comparisons run: the picture sizes, the frames of one run and how
// many of them differ, the thread counts swept, and the Opus batches.
struct Workload {
    std::vector<Picture> sizes;
    int framesPerRun;
    int distinctFrames;
    std::vector<int> threadCounts;
    int opusBatches;
};

const Workload kMeasuredWork{{{1920, 1080}, {2880, 1800}}, 120, 30, {1, 2, 3, 4, 5, 6, 8}, 2'000};
const Workload kSmokeWork{{{1920, 1080}}, 8, 4, {1, 2}, 50};

// The frames one run encodes: `length` of them, cycling through the distinct ones.
struct Clip {
    std::vector<NV12Frame> distinct;
    int length;

    Picture size() const { return {distinct[0].width, distinct[0].height}; }
    const NV12Frame& frame(int64_t index) const { return distinct[size_t(index) % distinct.size()]; }
};

// A desktop with a document window whose text scrolls `offset` rows.
NV12Frame desktopFrame(Picture size, int offset) {
    const auto [width, height] = size;
    std::vector<uint8_t> luma(size_t(width) * height);
    std::vector<uint8_t> chroma(size_t(width) * (height / 2), 128);
    const int left = width / 6, right = width * 5 / 6, top = height / 8, bottom = height * 7 / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t value = uint8_t(60 + (x + 2 * y) * 80 / (width + 2 * height));
            if (x >= left && x < right && y >= top && y < bottom) {
                const int row = y + offset;
                const bool textLine = (row / 14) % 2 == 0 && row % 14 > 2;
                const bool glyph = ((x * 7 + row * 3) / 5 + (x / 9) * (row / 14)) % 3 == 0;
                value = textLine && glyph ? 24 : 232;
            }
            luma[size_t(y) * width + x] = value;
        }
    }
    return NV12Frame::packed(width, height, std::move(luma), std::move(chroma));
}

Clip scrollingClip(Picture size, const Workload& work) {
    Clip clip{{}, work.framesPerRun};
    for (int n = 0; n < work.distinctFrames; ++n) clip.distinct.push_back(desktopFrame(size, n * 6));
    return clip;
}

// The NAL units of a stream, without start codes or length fields, and
// without parameter sets (the project sends them in front of key frames, x264
// hands them out once).
using NalUnits = std::vector<std::vector<uint8_t>>;

bool isParameterSet(uint8_t header) {
    const int type = header & 0x1f;
    return type == 7 || type == 8;
}

// Annex-B with 4-byte start codes, as the project's encoder delivers it.
// Emulation prevention keeps 00 00 01 out of every unit's body.
void appendAnnexB(const std::vector<uint8_t>& unit, NalUnits& into) {
    const uint8_t startCode[] = {0, 0, 0, 1};
    auto begin = std::search(unit.begin(), unit.end(), std::begin(startCode), std::end(startCode));
    while (begin != unit.end()) {
        const auto body = begin + 4;
        const auto end = std::search(body, unit.end(), std::begin(startCode), std::end(startCode));
        if (body != end && !isParameterSet(*body)) into.emplace_back(body, end);
        begin = end;
    }
}

// Counts the encoder's outputs, so the feeding thread sleeps until the
// encoder hands a frame back instead of waking on a timer. Polling every
// 50 µs cost more CPU than the encoder's own hand-overs: 20,000 wake-ups a
// second on the two CPUs the encoder's threads need.
class OutputCount {
public:
    int64_t seen() const {
        std::lock_guard lock(lock_);
        return count_;
    }
    void add() {
        {
            std::lock_guard lock(lock_);
            ++count_;
        }
        changed_.notify_one();
    }
    // Returns once an output past `seen` came, or after `limit`: the encoder
    // counts a frame out of flight only after its output, so a wake can come
    // a moment before another frame is taken.
    void waitPast(int64_t seen, std::chrono::milliseconds limit) const {
        std::unique_lock lock(lock_);
        changed_.wait_for(lock, limit, [&] { return count_ != seen; });
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    int64_t count_ = 0;
};

// The project's encoder, fed as the capture feeds it (at most two frames in
// flight). Motion-adaptive quality is off so the settings stay those the
// session was opened with for the whole run, as raw x264's do.
struct ProjectEncoder {
    static void run(const Clip& clip, NalUnits* units) {
        OutputCount outputs;
        VideoEncoder encoder;
        encoder.setMotionAdaptive(false);
        encoder.setOutput([units, &outputs](std::vector<uint8_t> unit, int64_t) {
            if (units) appendAnnexB(unit, *units);
            outputs.add();
        });
        for (int64_t index = 0; index < clip.length; ++index) {
            for (;;) {
                const int64_t seen = outputs.seen();
                if (encoder.encode(clip.frame(index), MediaTime{index, 60})) break;
                outputs.waitPast(seen, kRetry);
            }
        }
        while (encoder.inFlight() > 0) outputs.waitPast(outputs.seen(), kRetry);
    }

    static constexpr std::chrono::milliseconds kRetry{1};
};

// libx264 driven directly, with the settings the project's compression
// session applies, in the same order. The bench checks the two streams are
// identical, so a drift between this copy and the session shows at once.
struct RawX264 {
    static x264_param_t parameters(Picture size, int threads) {
        x264_param_t param;
        x264_param_default_preset(&param, "superfast", nullptr);
        param.i_log_level = X264_LOG_NONE;
        param.i_width = size.width;
        param.i_height = size.height;
        param.i_csp = X264_CSP_I420;
        param.vui.b_fullrange = 0;
        param.vui.i_colorprim = 1;
        param.vui.i_transfer = 1;
        param.vui.i_colmatrix = 1;
        param.b_repeat_headers = 0;
        param.b_annexb = 0;
        param.i_fps_num = 60;
        param.i_fps_den = 1;
        param.rc.i_rc_method = X264_RC_CRF;
        param.rc.f_rf_constant = 23;
        param.rc.i_lookahead = 0;
        param.i_sync_lookahead = 0;
        param.rc.b_mb_tree = 0;
        param.b_vfr_input = 0;
        param.b_sliced_threads = 1;
        param.i_threads = threads;
        x264_param_parse(&param, "bframes", "0");
        x264_param_apply_profile(&param, "baseline");
        x264_param_parse(&param, "qpmax", std::to_string(MotionQuality::sharpQP).c_str());
        const int kbps = int((VideoEncoder{}.bitrate(size.width, size.height) + 500) / 1000);
        param.rc.i_bitrate = kbps;
        param.rc.i_vbv_max_bitrate = kbps;
        param.rc.i_vbv_buffer_size = kbps;
        param.i_scenecut_threshold = 0;
        x264_param_parse(&param, "keyint", std::to_string(VideoEncoder::keyFrameInterval).c_str());
        return param;
    }

    static void run(const Clip& clip, int threads, NalUnits* units) {
        x264_param_t param = parameters(clip.size(), threads);
        x264_t* encoder = x264_encoder_open(&param);
        if (!encoder) throw std::runtime_error("x264_encoder_open failed");
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_encoder_headers(encoder, &nals, &count);
        for (int index = 0; index < clip.length; ++index) {
            const auto& frame = clip.frame(index);
            x264_picture_t input;
            x264_picture_init(&input);
            input.img.i_csp = X264_CSP_NV12;
            input.img.i_plane = 2;
            input.img.plane[0] = const_cast<uint8_t*>(frame.luma->data());
            input.img.i_stride[0] = frame.lumaStride;
            input.img.plane[1] = const_cast<uint8_t*>(frame.chroma->data());
            input.img.i_stride[1] = frame.chromaStride;
            input.i_type = index == 0 ? X264_TYPE_IDR : X264_TYPE_AUTO;
            input.i_pts = index;
            x264_picture_t output;
            if (x264_encoder_encode(encoder, &nals, &count, &input, &output) < 0) {
                throw std::runtime_error("x264_encoder_encode failed");
            }
            for (int n = 0; units && n < count; ++n) {
                uint8_t* body = nals[n].p_payload + 4;  // past the length field
                if (!isParameterSet(*body)) units->emplace_back(body, nals[n].p_payload + nals[n].i_payload);
            }
        }
        x264_encoder_close(encoder);
        x264_param_cleanup(&param);
    }
};

std::string rawName(int threads) {
    return threads == X264_THREADS_AUTO ? "raw libx264, x264's default threads"
                                        : "raw libx264, " + std::to_string(threads) + " threads";
}

size_t totalBytes(const NalUnits& units) {
    size_t bytes = 0;
    for (const auto& unit : units) bytes += unit.size();
    return bytes;
}

// How alike two streams are: identical, or how many units match and how
// their sizes compare.
std::string likeness(const NalUnits& one, const NalUnits& other) {
    if (one == other) return "identical";
    size_t same = 0;
    for (size_t n = 0; n < std::min(one.size(), other.size()); ++n) same += one[n] == other[n];
    char text[160];
    std::snprintf(text, sizeof text, "%zu of %zu/%zu units identical, first unit %s, %.4fx the bytes", same, one.size(),
                  other.size(), !one.empty() && !other.empty() && one[0] == other[0] ? "identical" : "different",
                  double(totalBytes(one)) / double(totalBytes(other)));
    return text;
}

// Encoding the same frames with the same settings yields the same stream,
// except that x264's sliced threads under a VBV buffer are not deterministic
// after the first slice: raw x264 run twice shows how far that goes, and the
// project's stream should differ from raw x264's no more than that.
void checkSameSettings(const Clip& clip, int threads) {
    NalUnits project, raw, rawAgain;
    ProjectEncoder::run(clip, &project);
    RawX264::run(clip, threads, &raw);
    RawX264::run(clip, threads, &rawAgain);
    std::printf("  same settings, %d threads: raw libx264 against itself: %s\n", threads, likeness(rawAgain, raw).c_str());
    std::printf("  same settings, %d threads: the project's stream against raw libx264's: %s\n", threads,
                likeness(project, raw).c_str());
}

void compareWithRaw(const Clip& clip, const bench::RunArguments& run) {
    const Picture size = clip.size();
    const int chosen = EncoderThreads::forPicture(size.width, size.height, platform::UsableCpus::count());
    const std::string project = "VideoEncoder (" + std::to_string(chosen) + " threads)";
    std::printf("\n== %dx%d: the project's encoder against raw libx264, %d frames per run, %s ==\n", size.width, size.height,
                clip.length, run.roundsText().c_str());
    checkSameSettings(clip, chosen);
    const auto measured = InterleavedRounds::run(
        {{project, [&] { return bench::measure([&] { ProjectEncoder::run(clip, nullptr); }); }},
         {rawName(chosen), [&] { return bench::measure([&] { RawX264::run(clip, chosen, nullptr); }); }},
         {rawName(X264_THREADS_AUTO), [&] { return bench::measure([&] { RawX264::run(clip, X264_THREADS_AUTO, nullptr); }); }}},
        run.rounds());
    measured.printTable(clip.length, "frame");
    measured.printRatio(project, rawName(chosen), RatioOf::speed);
    measured.printRatio(rawName(chosen), rawName(X264_THREADS_AUTO), RatioOf::speed);
}

// Raw libx264 at a range of thread counts: the measurement behind
// EncoderThreads, on the CPUs this process may use (taskset, a quota), which
// the rule counts too, rather than the machine's cores.
void sweepThreads(const Clip& clip, std::vector<int> counts, const bench::RunArguments& run) {
    const unsigned cores = platform::UsableCpus::count();
    const Picture size = clip.size();
    std::printf("\n== %dx%d: raw libx264 by thread count on %u usable CPUs (%u on the machine), %s ==\n", size.width, size.height,
                cores, std::thread::hardware_concurrency(), run.roundsText().c_str());
    if (std::find(counts.begin(), counts.end(), int(cores)) == counts.end()) counts.push_back(int(cores));
    std::vector<Contender> contenders;
    for (const int threads : counts) {
        contenders.push_back(
            {rawName(threads), [&clip, threads] { return bench::measure([&] { RawX264::run(clip, threads, nullptr); }); }});
    }
    const auto measured = InterleavedRounds::run(contenders, run.rounds());
    measured.printTable(clip.length, "frame");
    std::string fastest = rawName(counts[0]);
    for (const int threads : counts) {
        if (measured.wall(rawName(threads)).median < measured.wall(fastest).median) fastest = rawName(threads);
    }
    std::printf("  fastest at the median: %s; the project's rule picks %d\n", fastest.c_str(),
                EncoderThreads::forPicture(size.width, size.height, cores));
}

void encodeOpus(int batches, const bench::RunArguments& run) {
    constexpr size_t kBatch = 1'024;
    std::vector<float> batch(kBatch * 2);
    for (size_t n = 0; n < kBatch; ++n) {
        batch[2 * n] = float(0.4 * std::sin(double(n) * 0.0576));
        batch[2 * n + 1] = float(0.4 * std::sin(double(n) * 0.0864));
    }
    std::printf("\n== Opus: %d batches of %zu stereo samples per run, %s ==\n", batches, kBatch, run.roundsText().c_str());
    const auto measured = InterleavedRounds::run({{"AudioEncoder", [&] {
                                                       return bench::measure([&] {
                                                           AudioEncoder encoder;
                                                           encoder.setOutput([](std::vector<uint8_t>) {});
                                                           for (int n = 0; n < batches; ++n) encoder.samples(batch);
                                                       });
                                                   }}},
                                                 run.rounds());
    const double audioSeconds = double(kBatch) * batches / AudioEncoder::sampleRate;
    std::printf("  encoding takes %.4f of the audio's duration (median)\n", measured.wall("AudioEncoder").median / audioSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured
    const auto run = bench::RunArguments::parse(argc, argv, 9);
    const Workload work = run.workload(kMeasuredWork, kSmokeWork);
    for (const Picture size : work.sizes) {
        const Clip clip = scrollingClip(size, work);
        compareWithRaw(clip, run);
        sweepThreads(clip, work.threadCounts, run);
    }
    encodeOpus(work.opusBatches, run);
    return 0;
}
