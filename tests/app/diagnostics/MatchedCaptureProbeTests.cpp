#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "platform/files/DurableFileError.h"
#include "platform/tasks/Clock.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

// A frame of one colour: video-range white by default.
NV12Frame flatFrame(int32_t width, int32_t height, uint8_t luma = 235) {
    const int32_t stride = (width + 1) & ~1;
    return NV12Frame::packed(width, height, std::vector<uint8_t>(size_t(stride) * height, luma),
                             std::vector<uint8_t>(size_t(stride) * ((height + 1) / 2), 128));
}

// A time in nanoseconds, as the capture stamps its samples.
MediaTime at(double seconds) { return MediaTime{std::llround(seconds * 1e9), 1'000'000'000}; }

class MatchedCaptureProbeTest : public VantoroTest {
protected:
    std::filesystem::path directory() const { return home() / "evidence"; }
    MatchedCaptureProbe& probe() {
        if (!probe_) probe_ = std::make_unique<MatchedCaptureProbe>(directory());
        return *probe_;
    }
    std::optional<int64_t> offer(double seconds, const NV12Frame& frame = flatFrame(64, 48)) {
        return probe().candidate(frame, at(seconds - 0.01), at(seconds), 7);
    }
    json summary() {
        probe().finish();
        return json::parse(fileBytes(directory() / MatchedCaptureProbe::summaryName));
    }
    static MatchedProbeHostContext context(double sampledAt, size_t windows = 1) {
        MatchedProbeHostContext sampled;
        sampled.sampledAt = sampledAt;
        sampled.generation = 3;
        sampled.windowReadStatus = MatchedProbeHostContext::read;
        for (size_t i = 0; i < windows; ++i) sampled.windows.push_back({uint32_t(10 + i), 4'200'001, {0, 0, 400, 300}});
        return sampled;
    }

private:
    std::unique_ptr<MatchedCaptureProbe> probe_;
};

TEST_F(MatchedCaptureProbeTest, FramesAreKeptAtLeastNineTenthsOfASecondApartAndFourAtMost) {
    EXPECT_EQ(offer(10.0), 0) << "the first frame with valid times always counts";
    EXPECT_EQ(offer(10.89), std::nullopt);
    EXPECT_EQ(probe().candidate(flatFrame(64, 48), at(10), MediaTime{5, 0}, 7), std::nullopt) << "no timescale";
    EXPECT_EQ(probe().candidate(flatFrame(64, 48), MediaTime{5, 0}, at(11), 7), std::nullopt) << "no source timescale";
    EXPECT_EQ(offer(10.9), 1) << "the refused frames did not move the last time";
    EXPECT_EQ(offer(12), 2);
    EXPECT_EQ(offer(13), 3);
    EXPECT_EQ(offer(20), std::nullopt) << "a fifth frame never makes an entry";

    const auto frames = summary()["frames"];
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1]["submittedPTSUs"], 10'900'000);
    EXPECT_EQ(frames[1]["sourcePTSUs"], 10'890'000);
    EXPECT_EQ(frames[1]["sourceDisplay"], 7);
    EXPECT_EQ(frames[1]["accepted"], false);
    EXPECT_EQ(frames[1]["encoded"], false);
    EXPECT_EQ(frames[1]["hostContextAvailable"], false);
    EXPECT_EQ(frames[1]["rawFile"], "source-1.png");
    const QImage picture(QString::fromStdString((directory() / "source-1.png").string()), "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(64, 48));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(255, 255, 255)) << "video-range white stays white";
    struct stat status {};
    ASSERT_EQ(::stat((directory() / "source-1.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(directory().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(MatchedCaptureProbeTest, FrameInformationIsKeptOnlyWhenFinite) {
    DiagnosticFrame source;
    source.status = 0;
    source.contentScale = 1;
    DiagnosticFrame submission = source;
    submission.scaleFactor = 1024.5;
    ASSERT_EQ(probe().candidate(flatFrame(16, 16), at(1), at(1), 1, source, submission), 0);
    const auto frame = summary()["frames"][0];
    EXPECT_EQ(frame["sourceSCK"], json({{"status", 0}, {"contentScale", 1.0}}));
    EXPECT_FALSE(frame.contains("submissionSCK"));
}

TEST_F(MatchedCaptureProbeTest, APictureThatCannotBeKeptIsRecordedAsFailedAndTheEntryStays) {
    probe();
    std::ofstream(directory() / "source-0.png") << "placed by another process";
    EXPECT_EQ(offer(1), 0);
    EXPECT_EQ(offer(2, flatFrame(4097, 2)), 1);
    EXPECT_EQ(offer(3, flatFrame(2, 4097)), 2);
    EXPECT_EQ(offer(4, flatFrame(4096, 2)), 3);
    const auto frames = summary()["frames"];
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(frames[index]["rawWriteFailed"], true) << index;
        EXPECT_FALSE(frames[index].contains("rawFile")) << index;
    }
    EXPECT_EQ(frames[3]["rawFile"], "source-3.png") << "4,096 pixels is still allowed";
    EXPECT_EQ(fileBytes(directory() / "source-0.png"), "placed by another process");
}

TEST_F(MatchedCaptureProbeTest, TheEncodedUnitOfAFrameIsFoundByItsRoundedMicrosecondTime) {
    // 1.0000015 s: 1,000,001.5 us, which rounds away from zero.
    const MediaTime submitted{10'000'015, 10'000'000};
    ASSERT_EQ(probe().candidate(flatFrame(16, 16), submitted, submitted, 1), 0);
    probe().accepted(submitted, true);
    probe().encoded({9, 9, 9}, 1'000'001);
    probe().encoded({0, 0, 0, 1, 0x65}, 1'000'002);
    probe().encoded({1, 2}, 1'000'002);
    const auto frame = summary()["frames"][0];
    EXPECT_EQ(frame["submittedPTSUs"], 1'000'002);
    EXPECT_EQ(frame["accepted"], true);
    EXPECT_EQ(frame["encoded"], true);
    EXPECT_EQ(frame["encodedPTSUs"], 1'000'002);
    EXPECT_EQ(frame["encodedFile"], "encoded-0.h264");
    EXPECT_EQ(fileBytes(directory() / "encoded-0.h264"), std::string("\0\0\0\1\x65", 5))
        << "the first matching unit, exactly; the second is ignored";
}

TEST_F(MatchedCaptureProbeTest, OnlyUsableContextsAreKeptAndTheSummaryTiesThemTogether) {
    const double now = platform::Clock::current().uptimeSeconds();
    ASSERT_EQ(offer(1), 0);
    ASSERT_EQ(offer(2), 1);
    probe().context(context(50), std::nullopt);
    probe().context(context(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    probe().context(context(60, 9), std::nullopt);
    probe().context(context(now + 0.25), 0);
    probe().context(context(now - 1), 1);
    probe().context(context(now + 1), 2);
    probe().context(context(101, 9), 1);

    const auto written = summary();
    EXPECT_EQ(written["format"], 2);
    EXPECT_EQ(written["probeOnly"], true);
    EXPECT_EQ(written["ptsUnits"], "microseconds");
    EXPECT_EQ(written["decodeNote"],
              "Decode the complete capture-file stream; individual non-IDR access units require earlier reference frames.");
    EXPECT_EQ(written["afterStartHostContext"]["sampledAt"], 50) << "the NaN and nine-window contexts were refused";
    EXPECT_EQ(written["afterStartHostContext"]["windows"][0],
              json({{"id", 10}, {"pid", 4'200'001}, {"frame", {{"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}}}}));
    const auto frames = written["frames"];
    EXPECT_EQ(frames[0]["hostContextAvailable"], true);
    EXPECT_NEAR(frames[0]["hostContextDelayMs"].get<double>(), 250, 1e-6);
    EXPECT_EQ(frames[1]["hostContext"]["sampledAt"], now - 1) << "the later nine-window context changed nothing";
    EXPECT_EQ(frames[1]["hostContextDelayMs"], 0) << "sampled before the candidate";
    const std::string text = fileBytes(directory() / MatchedCaptureProbe::summaryName);
    EXPECT_LT(text.find("\"afterStartHostContext\""), text.find("\"decodeNote\"")) << "keys sorted";
    EXPECT_NE(text.find("\n  \"format\": 2"), std::string::npos) << "pretty-printed";
}

TEST_F(MatchedCaptureProbeTest, AfterFinishNothingIsRecordedAndASecondFinishWritesNothing) {
    ASSERT_EQ(offer(1), 0);
    const auto first = summary();
    probe().finish();
    EXPECT_EQ(offer(5), std::nullopt);
    probe().encoded({1}, 1'000'000);
    probe().context(context(1), std::nullopt);
    EXPECT_THROW(probe().storeCompositionArtifact("{}", "composition-before.json"), platform::DurableFileError);
    EXPECT_EQ(json::parse(fileBytes(directory() / MatchedCaptureProbe::summaryName)), first);
    EXPECT_FALSE(std::filesystem::exists(directory() / "encoded-0.h264"));
}

TEST_F(MatchedCaptureProbeTest, CompositionFilesHaveSevenNamesAndEveryWriteRespectsTheLimits) {
    EXPECT_THROW(probe().storeCompositionArtifact("{}", "other.json"), platform::DurableFileError);
    EXPECT_THROW(probe().storeCompositionArtifact("{}", "../composition-before.json"), platform::DurableFileError);
    EXPECT_THROW(
        probe().storeCompositionArtifact(std::string(MatchedCaptureProbe::maxFileBytes + 1, 'x'), "composition-B-full.png"),
        platform::DurableFileError)
        << "one file holds at most 32 MiB";
    EXPECT_FALSE(std::filesystem::exists(directory() / "composition-B-full.png")) << "limits are checked before the file exists";
    const std::string full(MatchedCaptureProbe::maxFileBytes, 'x');
    for (const char* name :
         {"composition-B-full.png", "composition-C-excluded.png", "composition-before.json", "composition-after-B.json"}) {
        probe().storeCompositionArtifact(full, name);
    }
    EXPECT_THROW(probe().storeCompositionArtifact("x", "composition-failure.json"), platform::DurableFileError)
        << "128 MiB in all";
    EXPECT_THROW(probe().storeCompositionArtifact("{}", "composition-before.json"), platform::DurableFileError);
    EXPECT_THROW(probe().finish(), platform::DurableFileError) << "the summary counts too";
    EXPECT_FALSE(std::filesystem::exists(directory() / MatchedCaptureProbe::summaryName));
}

TEST_F(MatchedCaptureProbeTest, TheDirectoryMustBeNewAndItsParentMustExist) {
    std::filesystem::create_directory(directory());
    EXPECT_THROW(MatchedCaptureProbe{directory()}, std::filesystem::filesystem_error);
    EXPECT_THROW(MatchedCaptureProbe{home() / "missing" / "evidence"}, std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace vantoro::testing
