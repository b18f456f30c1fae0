#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/pairing/MacError.h"
#include "native/App/pairing/TransportError.h"
#include "native/App/repair/BoundedMacDownload.h"
#include "native/App/repair/UpdateArchive.h"
#include "native/App/repair/UpdateDownload.h"
#include "native/App/repair/UpdateInstallPlan.h"
#include "native/App/repair/UpdateStaging.h"
#include "platform/encoding/Sha256.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/support/FileBytes.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Archive = WebsiteDouble::UpdateArchive;

std::string errorText(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(BoundedMacDownloadTest, EachWholePercentIsShownOnceAndAnythingPastTheLimitCancels) {
    std::vector<int> shown;
    BoundedMacDownload bound(1000, [&](int percent) { shown.push_back(percent); });
    for (int64_t written = 0; written <= 1000; written += 3) {
        ASSERT_EQ(bound.written(written, 1000), BoundedMacDownload::Verdict::proceed);
    }
    EXPECT_EQ(bound.written(1000, -1), BoundedMacDownload::Verdict::proceed);
    std::vector<int> expected;
    for (int percent = 0; percent <= 100; ++percent) expected.push_back(percent);
    EXPECT_EQ(shown, expected);

    struct Case {
        const char* name;
        int64_t written;
        int64_t expected;
        BoundedMacDownload::Verdict verdict;
    };
    for (const Case& test : {Case{"an announced length one over", 0, 1001, BoundedMacDownload::Verdict::cancel},
                             Case{"a written total one over", 1001, -1, BoundedMacDownload::Verdict::cancel},
                             Case{"no announced length", 500, -1, BoundedMacDownload::Verdict::proceed},
                             Case{"exactly the limit", 1000, 1000, BoundedMacDownload::Verdict::proceed}}) {
        SCOPED_TRACE(test.name);
        std::vector<int> reported;
        BoundedMacDownload fresh(1000, [&](int percent) { reported.push_back(percent); });
        EXPECT_EQ(fresh.written(test.written, test.expected), test.verdict);
        EXPECT_EQ(reported.empty(), test.verdict == BoundedMacDownload::Verdict::cancel) << "a cancel reports nothing";
    }
}

TEST(UpdateArchiveTest, OnlyTheExactSizeAndHashPass) {
    const fs::path archive = fs::temp_directory_path() / ("update-archive-" + std::to_string(::getpid()));
    const std::string bytes(UpdateArchive::chunkBytes + 17, 'z');  // more than one chunk
    writeFileBytes(archive, bytes);
    const std::string digest = platform::Sha256::hex(bytes);
    const auto size = static_cast<int64_t>(bytes.size());
    struct Case {
        const char* name;
        int64_t bytes;
        std::string sha256;
        std::string text;
    };
    const Case cases[] = {
        {"the policy's size and hash", size, digest, "no error"},
        {"an archive one byte short", size + 1, digest, UpdateArchive::bytesDifferText},
        {"an archive one byte long", size - 1, digest, UpdateArchive::sizeDiffersText},
        {"another hash", size, std::string(64, '0'), UpdateArchive::bytesDifferText},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(errorText([&] { UpdateArchive::verify(archive, test.bytes, test.sha256); }), test.text) << test.name;
    }
    fs::remove(archive);
}

class UpdateDownloadTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        pairing_ = pairWithWebsite(site());
    }
    // Downloads into a new work directory with the limit `limit`; the error's text or "no error".
    std::string download(int64_t limit) {
        attempt_ = UpdateStaging::createAttempt();
        BoundedMacDownload bound(limit, [&](int percent) { percents_.push_back(percent); });
        return errorText([&] { runTask(UpdateDownload::fetch(endpoint(), pairing_, attempt_, bound)); });
    }
    HostConfiguration pairing_;
    fs::path attempt_;
    std::vector<int> percents_;
};

TEST_F(UpdateDownloadTest, TheSignedRequestStreamsTheArchiveIntoAPrivateWorkDirectory) {
    const std::string bytes(200'000, 'u');
    site().offerUpdateArchive({bytes});
    EXPECT_EQ(download(static_cast<int64_t>(bytes.size())), "no error");
    EXPECT_EQ(fileBytes(attempt_ / "update.zip"), bytes);
    EXPECT_EQ(percents_.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents_.begin(), percents_.end()));
    EXPECT_EQ(std::adjacent_find(percents_.begin(), percents_.end()), percents_.end()) << "each percent once";
    const auto signedRequests = site().signedRequests();
    ASSERT_EQ(signedRequests.size(), 1u);
    EXPECT_TRUE(signedRequests[0].envelopeVerified) << signedRequests[0].failure;
    EXPECT_EQ(signedRequests[0].path, UpdateDownload::path);
    EXPECT_EQ(site().requests().back().contentType, "application/json");

    // A second attempt gets a directory of its own beside the first; both are owner-only.
    const fs::path first = attempt_;
    EXPECT_EQ(download(static_cast<int64_t>(bytes.size())), "no error");
    EXPECT_NE(attempt_, first);
    EXPECT_EQ(attempt_.parent_path(), first.parent_path());
    EXPECT_EQ(attempt_.filename().string().find_first_of("abcdef"), std::string::npos) << "upper-case UUID";
    for (const auto& directory : {first, attempt_, attempt_.parent_path()}) {
        EXPECT_EQ(fs::status(directory).permissions(), fs::perms::owner_all) << directory;
    }
}

TEST_F(UpdateDownloadTest, MoreThanThePolicysBytesIsCancelledBeforeTheBodyEnds) {
    // An announced length over the limit ends the download before any of the body is taken.
    site().offerUpdateArchive({std::string(64 * 1024, 'o'), Archive::Length::announced, 64 * 1024 + 1});
    EXPECT_EQ(download(64 * 1024), UpdateDownload::cancelledText);
    EXPECT_TRUE(percents_.empty()) << "nothing was reported, so nothing was taken";
    EXPECT_FALSE(fs::exists(attempt_ / "update.zip"));

    // Without a length, the written total passing the limit ends it while the server still sends.
    site().offerUpdateArchive({std::string(8 * 1024 * 1024, 'o'), Archive::Length::none});
    EXPECT_EQ(download(64 * 1024), UpdateDownload::cancelledText);
    EXPECT_EQ(site().updateDownloadsCompleted(), 0) << "the body was not sent to its end";
    EXPECT_EQ(site().updateDownloadsBegun(), 2);
    EXPECT_FALSE(fs::exists(attempt_ / "update.zip"));
}

TEST_F(UpdateDownloadTest, ARefusalOrARedirectIsRefused) {
    struct Case {
        const char* name;
        WebsiteDouble::Reply reply;
    };
    const Case cases[] = {{"403", {403, R"({"error":"Not yours."})"}},
                          {"a redirect", {302, "{}", {{"Location", "https://elsewhere.example/update.zip"}}}}};
    for (const Case& test : cases) {
        site().script(UpdateDownload::path, test.reply);
        EXPECT_EQ(download(1000), UpdateDownload::refusedText) << test.name;
        EXPECT_FALSE(fs::exists(attempt_ / "update.zip")) << test.name;
    }
}

TEST(UpdateInstallPlanTest, ThePlanHoldsExactlyFiveKeysForItsOwnerOnly) {
    const fs::path directory = fs::temp_directory_path() / ("update-plan-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const UpdateInstallPlan plan{4242, "0.1.119", "0.1.120", std::string(64, 'c'), 12345};
    const fs::path written = plan.write(directory);
    const auto stored = nlohmann::json::parse(fileBytes(written));
    EXPECT_EQ(stored, (nlohmann::json{{"parentPID", 4242},
                                      {"oldVersion", "0.1.119"},
                                      {"newVersion", "0.1.120"},
                                      {"sha256", std::string(64, 'c')},
                                      {"bytes", 12345}}));
    EXPECT_EQ(fileBytes(written).find_first_of(" \n"), std::string::npos) << "compact";
    EXPECT_EQ(fs::status(written).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(directory);
}

}  // namespace
}  // namespace vantoro::testing
