#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/media/VideoStatsLog.h"
#include "platform/files/UserDefaults.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace std::chrono_literals;

namespace {

// 2025-01-31 23:59:58.000 UTC.
constexpr int64_t kBeforeMidnight = 1'738'367'998'000;

class VideoStatsLogTest : public vantoro::testing::VantoroTest {
protected:
    void SetUp() override {
        vantoro::testing::VantoroTest::SetUp();
        setSwitch(true);
        clock().setWallMilliseconds(kBeforeMidnight - 60'000);
    }

    static void setSwitch(bool on) { platform::UserDefaults::standard().setBool(VideoStatsLog::switchKey, on); }

    std::filesystem::path directory() const { return home() / ".local/share" / VideoStatsLog::directoryName; }

    double now() { return clock().uptimeSeconds(); }
    // Moves time on once the log has written what it was handed, so its
    // queue never reads the clock while the test changes it.
    void advance(std::chrono::milliseconds step) {
        statsLog.waitUntilWritten();
        clock().advance(step);
    }

    std::vector<nlohmann::json> lines(const std::string& name) {
        statsLog.waitUntilWritten();
        std::vector<nlohmann::json> parsed;
        std::ifstream in(directory() / name);
        for (std::string line; std::getline(in, line);) parsed.push_back(nlohmann::json::parse(line));
        return parsed;
    }
    std::string raw(const std::string& name) {
        statsLog.waitUntilWritten();
        std::ifstream in(directory() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    VideoStatsLog statsLog;
};

TEST_F(VideoStatsLogTest, AWindowClosesWhenSomethingIsRecordedASecondAfterItOpened) {
    const auto file = VideoStatsLog::fileName(clock().wallMilliseconds());
    EXPECT_EQ(file, "2025-01-31.jsonl");
    statsLog.count("due", 1, now());
    advance(400ms);
    statsLog.count("due", 2, now());
    statsLog.value("fps", 60, now());
    EXPECT_FALSE(std::filesystem::exists(directory())) << "an open window writes nothing";
    advance(800ms);
    const int64_t closedAt = clock().wallMilliseconds();
    statsLog.count("encoded", 1, now());
    const auto written = lines(file);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], (nlohmann::json{{"due", 3}, {"fps", 60}, {"t", closedAt}, {"span", 1200}}));
    EXPECT_EQ(raw(file), "{\"due\":3,\"fps\":60,\"span\":1200,\"t\":" + std::to_string(closedAt) + "}\n")
        << "compact, keys sorted, one line feed";
}

TEST_F(VideoStatsLogTest, ValuesRepeatInEveryLineWhileCountersStayInTheirWindow) {
    const auto file = VideoStatsLog::fileName(clock().wallMilliseconds());
    statsLog.value("width", 1920, now());
    statsLog.count("busy", 1, now());
    statsLog.maximum("sendMaxGapMs", 40, now());
    statsLog.maximum("sendMaxGapMs", 25, now());
    advance(1000ms);
    statsLog.value("width", 1280, now());  // lands in the new window
    statsLog.count("width", 7, now());     // a counter and a value of one name: the counter's number
    advance(3000ms);
    statsLog.count("due", 1, now());
    const auto written = lines(file);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["busy"], 1);
    EXPECT_EQ(written[0]["sendMaxGapMs"], 40);
    EXPECT_EQ(written[0]["width"], 1920);
    EXPECT_EQ(written[0]["span"], 1000);
    EXPECT_FALSE(written[1].contains("busy"));
    EXPECT_FALSE(written[1].contains("sendMaxGapMs"));
    EXPECT_EQ(written[1]["width"], 7);
    EXPECT_EQ(written[1]["span"], 3000) << "a quiet period is covered by the next line";
}

TEST_F(VideoStatsLogTest, FlushWritesTheOpenWindowAtOnceAsOneSecond) {
    const auto file = VideoStatsLog::fileName(clock().wallMilliseconds());
    statsLog.flush();
    statsLog.count("exitStalled", 1, now());
    advance(250ms);
    statsLog.flush();
    auto written = lines(file);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["exitStalled"], 1);
    EXPECT_EQ(written[0]["span"], 1000);
    statsLog.count("due", 1, now());  // before the next window, which opens a second after the old one
    advance(750ms);
    statsLog.count("due", 1, now());
    EXPECT_EQ(lines(file).size(), 1u) << "the new window opened just now";
    advance(1250ms);
    statsLog.count("due", 1, now());
    written = lines(file);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1]["due"], 2);
    EXPECT_EQ(written[1]["span"], 1250);
}

TEST_F(VideoStatsLogTest, SwitchedOffNothingIsRecordedAndTheOldWindowWaits) {
    setSwitch(false);
    statsLog.count("due", 1, now());
    advance(2000ms);
    statsLog.count("due", 1, now());
    statsLog.flush();
    statsLog.waitUntilWritten();
    EXPECT_FALSE(std::filesystem::exists(directory()));

    setSwitch(true);
    statsLog.count("due", 1, now());
    advance(500ms);
    setSwitch(false);
    advance(10'000ms);
    statsLog.count("due", 5, now());
    setSwitch(true);
    statsLog.count("budgetSkip", 1, now());
    const auto written = lines(VideoStatsLog::fileName(clock().wallMilliseconds()));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["due"], 1);
    EXPECT_EQ(written[0]["span"], 10'500) << "the window covers the time the switch was off";
}

TEST_F(VideoStatsLogTest, LinesGoToTheFileOfTheUtcDayTheyAreWrittenOn) {
    clock().setWallMilliseconds(kBeforeMidnight);
    statsLog.count("due", 1, now());
    advance(1000ms);
    statsLog.count("due", 1, now());  // written at 23:59:59
    advance(1500ms);
    statsLog.count("due", 1, now());  // written at 00:00:00.5 the next day
    EXPECT_EQ(lines("2025-01-31.jsonl").size(), 1u);
    EXPECT_EQ(lines("2025-02-01.jsonl").size(), 1u);

    struct stat status {};
    ASSERT_EQ(::stat((directory() / "2025-02-01.jsonl").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(directory().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(VideoStatsLogTest, AnExistingFileIsAppendedTo) {
    std::filesystem::create_directories(directory());
    const auto file = VideoStatsLog::fileName(clock().wallMilliseconds());
    std::ofstream(directory() / file) << "{\"earlier\":1}\n";
    statsLog.count("due", 1, now());
    advance(1000ms);
    statsLog.count("due", 1, now());
    const auto written = lines(file);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["earlier"], 1);
    EXPECT_EQ(written[1]["due"], 1);
}

TEST(VideoStatsLogFileName, IsTheGregorianUtcDate) {
    EXPECT_EQ(VideoStatsLog::fileName(0), "1970-01-01.jsonl");
    EXPECT_EQ(VideoStatsLog::fileName(-1), "1969-12-31.jsonl");
    EXPECT_EQ(VideoStatsLog::fileName(1'709'251'199'999), "2024-02-29.jsonl");
    EXPECT_EQ(VideoStatsLog::fileName(1'709'251'200'000), "2024-03-01.jsonl");
    EXPECT_EQ(VideoStatsLog::fileName(kBeforeMidnight), "2025-01-31.jsonl");
}

}  // namespace
