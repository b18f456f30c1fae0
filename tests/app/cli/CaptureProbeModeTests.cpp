#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/CompositionPinnedSource.h"
#include "platform/files/Directories.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PinnedCapCutScene.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        all.push_back(text.substr(start, end - start));
    }
    return all;
}

// The pictures libavcodec decodes from a raw H.264 elementary stream.
int decodedPictures(const std::string& stream) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictures = -1;
    if (parser && context && packet && frame && avcodec_open2(context, codec, nullptr) == 0) {
        pictures = 0;
        const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
        int left = static_cast<int>(stream.size());
        // A last empty call flushes the parser's final unit.
        for (bool more = true; more;) {
            more = left > 0;
            const int used =
                av_parser_parse2(parser, context, &packet->data, &packet->size, data, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            data += used;
            left -= used;
            if (packet->size > 0 && avcodec_send_packet(context, packet) == 0) {
                while (avcodec_receive_frame(context, frame) == 0) ++pictures;
            }
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0) ++pictures;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (parser) av_parser_close(parser);
    return pictures;
}

class CaptureProbeModeTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        // A Mac that has run anything has its Application Support folder, and
        // the owner has allowed screen recording unless a test says otherwise.
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = true; });
    }
    std::filesystem::path capturePath() const { return home() / "cap.h264"; }
    std::filesystem::path evidence() const { return home() / "ev"; }
    QString path(const std::filesystem::path& file) const { return QString::fromStdString(file.string()); }
};

TEST_F(CaptureProbeModeTest, APhysicalCaptureWritesItsStreamAndMatchedEvidence) {
    const auto run = runProgram(
        {"--probe-capture", "--physical", "--capture-file", path(capturePath()), "--matched-frames-dir", path(evidence())});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto printed = lines(run.out);
    ASSERT_EQ(printed.size(), 3u) << run.out;
    const auto ready = json::parse(printed[0]);
    EXPECT_GT(ready["pixelWidth"].get<int64_t>(), 0);
    EXPECT_GT(ready["pixelHeight"].get<int64_t>(), 0);
    EXPECT_EQ(ready["nativeSpacesMode"], false);
    EXPECT_EQ(ready["desktopEvidence"].size(), 10u);
    for (const char* key : {"scale", "arranged", "pages", "limited"}) EXPECT_TRUE(ready.contains(key)) << key;
    EXPECT_EQ(printed[1], "LOCAL_CAPTURE_READY");
    ASSERT_EQ(printed[2].rfind("{\"capturedH264Frames\":", 0), 0u) << printed[2];
    const auto counters = json::parse(printed[2]);
    EXPECT_GE(counters["capturedH264Frames"].get<int64_t>(), 1);

    const std::string stream = fileBytes(capturePath());
    EXPECT_EQ(int64_t(stream.size()), counters["encodedBytes"].get<int64_t>());
    EXPECT_GE(decodedPictures(stream), 1) << "the capture file is a decodable elementary stream";

    const auto summary = json::parse(fileBytes(evidence() / "matched-frames.json"));
    EXPECT_EQ(summary["format"], 2);
    ASSERT_TRUE(summary.contains("afterStartHostContext"));
    EXPECT_EQ(summary["afterStartHostContext"]["windowReadStatus"], 1);
    EXPECT_LE(summary["afterStartHostContext"]["selectedLayoutWindows"].size(), 2u);
    const auto frames = summary["frames"];
    ASSERT_GE(frames.size(), 1u);
    ASSERT_LE(frames.size(), 4u);
    for (size_t index = 0; index < frames.size(); ++index) {
        SCOPED_TRACE(index);
        const auto& frame = frames[index];
        EXPECT_EQ(frame["index"], index);
        if (index > 0) {
            EXPECT_GE(frame["submittedPTSUs"].get<int64_t>() - frames[index - 1]["submittedPTSUs"].get<int64_t>(), 900'000);
        }
        EXPECT_EQ(frame["rawFile"], "source-" + std::to_string(index) + ".png");
        EXPECT_TRUE(std::filesystem::exists(evidence() / frame["rawFile"].get<std::string>()));
        if (!frame["encoded"].get<bool>()) continue;
        EXPECT_EQ(frame["accepted"], true);
        EXPECT_EQ(frame["encodedPTSUs"], frame["submittedPTSUs"]);
        const auto unit = fileBytes(evidence() / frame["encodedFile"].get<std::string>());
        ASSERT_FALSE(unit.empty());
        EXPECT_NE(stream.find(unit), std::string::npos) << "the unit of that time is part of the capture file";
    }
    EXPECT_EQ(frames[0]["encoded"], true) << "the first frame taken is the first key frame";
}

// Outside native desktop mode the probe adapts the private display to the
// phone's canvas and arranges the other apps' windows on it.
TEST_F(CaptureProbeModeTest, APlainProbeArrangesThePrivateDisplayAndGivesItAndEveryWindowBack) {
    LayoutMac mac(simulatedMac());
    const platform::Rect mailFrame{40, 60, 500, 400};
    const platform::Rect notesFrame{80, 100, 520, 420};
    const uint32_t mail = mac.openWindow(mac.addApp("Mail"), mailFrame);
    const uint32_t notes = mac.openWindow(mac.addApp("Notes"), notesFrame);
    for (const bool retinaPhone : {false, true}) {
        SCOPED_TRACE(retinaPhone ? "--retina-phone" : "the phone canvas");
        QStringList arguments{"--probe-capture"};
        if (retinaPhone) arguments << "--retina-phone";
        const auto run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const auto printed = lines(run.out);
        ASSERT_EQ(printed.size(), 3u) << run.out;
        const auto ready = json::parse(printed[0]);
        EXPECT_EQ(ready["nativeSpacesMode"], false);
        EXPECT_GE(ready["arranged"].get<int64_t>(), 1);
        EXPECT_GE(ready["pages"].get<int64_t>(), 1);
        EXPECT_EQ(printed[1], "LOCAL_CAPTURE_READY");
        ASSERT_EQ(printed[2].rfind("{\"capturedH264Frames\":", 0), 0u) << printed[2];
        EXPECT_GT(json::parse(printed[2])["capturedH264Frames"].get<int64_t>(), 0);

        const auto machine = simulatedMac().read();
        EXPECT_EQ(machine.displays.size(), 1u) << "no private display is left";
        EXPECT_FALSE(machine.display(1)->mirrorOf.has_value());
        EXPECT_EQ(mac.window(mail).frame, mailFrame);
        EXPECT_EQ(mac.window(notes).frame, notesFrame);
        EXPECT_FALSE(mac.window(mail).minimized);
        EXPECT_FALSE(mac.window(notes).minimized);
    }
}

TEST_F(CaptureProbeModeTest, EvidenceThatCannotBeCreatedFreshStopsTheProbeBeforeAnyCapture) {
    {
        std::ofstream(capturePath()) << "kept";
        const auto run = runProgram({"--probe-capture", "--physical", "--capture-file", path(capturePath())});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "Capture evidence path already exists or cannot be created.\n");
        EXPECT_EQ(fileBytes(capturePath()), "kept");
        std::filesystem::remove(capturePath());
    }
    {
        const auto run = runProgram({"--probe-capture", "--physical", "--matched-frames-dir", path(evidence())});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "Matched frames require --capture-file and a fresh directory.\n");
        EXPECT_FALSE(std::filesystem::exists(evidence()));
    }
    {
        std::filesystem::create_directory(evidence());
        const auto run = runProgram(
            {"--probe-capture", "--physical", "--capture-file", path(capturePath()), "--matched-frames-dir", path(evidence())});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "Matched frame evidence directory could not be created.\n");
        EXPECT_TRUE(std::filesystem::exists(capturePath())) << "the capture file made before stays";
    }
    {
        const auto run = runProgram({"--probe-native-display-route", "--capture-file", path(home() / "x")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "The display route probe does not create capture evidence.\n");
        EXPECT_FALSE(std::filesystem::exists(home() / "x"));
    }
    {
        const auto run = runProgram({"--probe-capture", "--probe-capcut-composition"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "Composition diagnostic requires the exact existing local bound CapCut source. No capture started.\n");
    }
}

TEST_F(CaptureProbeModeTest, TheCompositionDiagnosticIsRefusedBeforeAnyCaptureUnlessItsSourceIsThePinnedOne) {
    const auto& pins = NativeFullscreenCompositionProbe::pinnedSource();
    const auto request = [&](uint64_t birth) {
        return QStringList{"--probe-capture",         "--native-spaces",
                           "--retina-phone",          "--probe-owned-fullscreen-only",
                           QString::number(pins.pid), QString::number(pins.window),
                           QString::number(birth),    "--capture-file",
                           path(capturePath()),       "--matched-frames-dir",
                           path(evidence()),          "--probe-capcut-composition"};
    };
    {
        const auto run = runProgram(request(pins.birth + 1));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "Composition diagnostic requires the exact existing local bound CapCut source. No capture started.\n");
    }
    simulatedMac().transact([](sim::SimState& state) {
        state.addFault(
            json{{"operation", "osVersion"}, {"effect", "return"}, {"value", "14.1"}, {"count", 1000}}.get<sim::FaultRule>());
    });
    {
        const auto run = runProgram(request(pins.birth));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "The local composition diagnostic requires macOS14.2 or later. No capture started.\n");
    }
    EXPECT_FALSE(std::filesystem::exists(capturePath())) << "nothing was made";
    EXPECT_FALSE(std::filesystem::exists(evidence()));
}

// The pinned CapCut in native fullscreen on the main display with its
// auxiliary window over it, and the probe's composition request for it.
class CompositionProbeModeTest : public CaptureProbeModeTest {
protected:
    void SetUp() override {
        CaptureProbeModeTest::SetUp();
        auxiliary = simulatedMac()
                        .transact([](sim::SimState& state) {
                            return PinnedCapCutScene::build(state, 1, {0, 0, 1512, 982}, kAuxiliary);
                        })
                        .auxiliary;
    }
    // Everything the probe printed until its capture was held, which is how
    // a probe of a fullscreen source ends while the capture stop cannot tear
    // the fullscreen source's display down.
    std::string runHeld() {
        const auto& pins = NativeFullscreenCompositionProbe::pinnedSource();
        QProcess process;
        if (!startProgram(process,
                          {"--probe-capture", "--native-spaces", "--retina-phone", "--probe-owned-fullscreen-only",
                           QString::number(pins.pid), QString::number(pins.window), QString::number(pins.birth), "--capture-file",
                           path(capturePath()), "--matched-frames-dir", path(evidence()), "--probe-capcut-composition"})) {
            return "not started";
        }
        std::string out = readOutputUntil(process, "Native fullscreen cleanup is held.");
        process.kill();
        process.waitForFinished();
        return out + process.readAllStandardError().toStdString();
    }
    std::vector<std::string> compositionFiles() const {
        std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
        for (const auto& entry : std::filesystem::directory_iterator(evidence())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("composition-", 0) == 0) found.emplace_back(entry.last_write_time(), name);
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> names;
        for (const auto& [time, name] : found) names.push_back(name);
        return names;
    }

    static constexpr platform::Rect kAuxiliary{200, 200, 400, 300};
    uint32_t auxiliary = 0;
};

TEST_F(CompositionProbeModeTest, TheCompositionDiagnosticWritesItsEvidenceInsideTheNativeCapture) {
    const std::string out = runHeld();
    const auto printed = lines(out);
    ASSERT_GE(printed.size(), 2u) << out;
    EXPECT_EQ(printed[1], "LOCAL_CAPTURE_READY") << out;
    EXPECT_EQ(compositionFiles(),
              (std::vector<std::string>{"composition-before.json", "composition-after-B.json", "composition-B-full.png",
                                        "composition-after-C.json", "composition-C-excluded.png", "composition-comparison.json"}))
        << out;
    const auto report = json::parse(fileBytes(evidence() / "composition-comparison.json"));
    EXPECT_EQ(report["auxiliaryWindow"], auxiliary);
    EXPECT_EQ(report["configuredWidth"], json::parse(printed[0])["pixelWidth"]) << "screenshots of the production settings";
    EXPECT_TRUE(std::filesystem::exists(evidence() / "matched-frames.json")) << "the recorder finished after the stop";
}

TEST_F(CompositionProbeModeTest, AWindowMovedDuringTheSecondScreenshotHoldsTheDiagnosticAtItsAfterCensus) {
    auto moved = kAuxiliary;
    moved.x += 10;
    simulatedMac().transact([&](sim::SimState& state) {
        state.addFault(
            json{{"operation", "screenCaptureScreenshot"},
                 {"effect", "mutate"},
                 {"skip", 1},
                 {"value",
                  json::array({{{"command", "moveWindow"},
                                {"window", auxiliary},
                                {"frame", {{"x", moved.x}, {"y", moved.y}, {"width", moved.width}, {"height", moved.height}}}}})}}
                .get<sim::FaultRule>());
    });
    const std::string out = runHeld();
    const auto printed = lines(out);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "LOCAL_CAPTURE_READY"), 0) << out;
    EXPECT_NE(std::find(printed.begin(), printed.end(),
                        "Composition diagnostic held at C-excluded-after-census: Multiple validation errors occurred."),
              printed.end())
        << out;
    const auto names = compositionFiles();
    ASSERT_GE(names.size(), 4u) << out;
    EXPECT_EQ(names.back(), "composition-failure.json");
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"composition-before.json", "composition-after-B.json", "composition-B-full.png"}));
    const auto failure = json::parse(fileBytes(evidence() / "composition-failure.json"));
    EXPECT_EQ(failure["completed"], false);
    EXPECT_EQ(failure["stage"], "C-excluded-after-census");
    EXPECT_TRUE(std::filesystem::exists(evidence() / "matched-frames.json")) << "the failure path finished the recorder";
}

TEST_F(CaptureProbeModeTest, TheRouteProbeReadsThePrivateDisplaysMirrorRouteBackWithoutAStream) {
    const auto run = runProgram({"--probe-native-display-route", "--retina-phone"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto printed = lines(run.out);
    ASSERT_EQ(printed.size(), 1u) << run.out;
    EXPECT_EQ(printed[0].find("{\"arrangementDispatched\":false,\"captureStarted\":false,"
                              "\"cleanupPath\":\"CaptureController.stop\",\"guiStopInvoked\":false,"
                              "\"nativeDisplayRouteProbe\":true,\"route\":{"),
              0u)
        << printed[0];
    const auto route = json::parse(printed[0])["route"];
    EXPECT_EQ(route["physical"], 1);
    EXPECT_GT(route["virtual"].get<uint32_t>(), 1u) << "the start made the private display";
    EXPECT_TRUE(route.contains("first") && route.contains("second")) << "two readings of the topology";
    // The stop closed the private display again.
    EXPECT_EQ(simulatedMac().read().displays.size(), 1u);
    EXPECT_EQ(simulatedMac().read().display(1)->mirrorOf.value_or(0), 0u);
}

TEST_F(CaptureProbeModeTest, ARefusedStartPrintsItsSentenceAndStillWritesTheSummary) {
    simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = false; });
    const auto run = runProgram(
        {"--probe-capture", "--physical", "--capture-file", path(capturePath()), "--matched-frames-dir", path(evidence())});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const auto printed = lines(run.out);
    ASSERT_EQ(printed.size(), 1u) << run.out;
    EXPECT_EQ(printed[0], "Allow Screen Recording in System Settings, then reopen the app.");
    const auto summary = json::parse(fileBytes(evidence() / "matched-frames.json"));
    EXPECT_TRUE(summary["frames"].empty());
    EXPECT_FALSE(summary.contains("afterStartHostContext"));
    EXPECT_EQ(fileBytes(capturePath()), "");
}

TEST_F(CaptureProbeModeTest, APrivateDisplayThatCannotBeReleasedKeepsTheProbeRunning) {
    simulatedMac().transact([](sim::SimState& state) {
        state.addFault(json{{"operation", "releaseVirtualDisplay"}, {"effect", "fail"}, {"count", 1000}}.get<sim::FaultRule>());
    });
    QProcess process;
    ASSERT_TRUE(startProgram(process, {"--probe-capture", "--native-spaces", "--retina-phone"}));
    std::string out = readOutputUntil(process, "Native fullscreen cleanup is held.");
    // Long enough for an exit that was about to follow.
    process.waitForFinished(1500);
    out += process.readAllStandardOutput().toStdString();
    const bool stillRunning = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    EXPECT_TRUE(stillRunning) << out << process.readAllStandardError().toStdString();
    auto printed = lines(out);
    // The capture ran; its stop could not release the private display.
    ASSERT_EQ(printed.size(), 6u) << out;
    EXPECT_EQ(printed[1], "LOCAL_CAPTURE_READY");
    printed.erase(printed.begin(), printed.begin() + 2);
    const auto held = json::parse(printed[0]);
    EXPECT_EQ(held["nativeCaptureProbe"], true);
    EXPECT_EQ(held["held"], true);
    EXPECT_EQ(held["guiStopInvoked"], false);
    EXPECT_EQ(printed[0].find("{\"desktopEvidence\""), 0u) << "sorted keys";
    EXPECT_EQ(printed[2], "Capture STOP failure: " + printed[1]) << "the held stop is the failure itself";
    EXPECT_EQ(printed[3],
              "Native fullscreen cleanup is held. Capture is stopped; this local probe remains open to retain unresolved "
              "cleanup state. Do not restart or terminate it before local review.");
}

}  // namespace
}  // namespace vantoro::testing
