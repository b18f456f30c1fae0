#include <gtest/gtest.h>

#include "native/App/media/EncoderThreads.h"

using vantoro::EncoderThreads;

namespace {

struct ThreadCase {
    const char* name;
    int32_t width;
    int32_t height;
    unsigned cores;
    int threads;
};

class EncoderThreadsRule : public ::testing::TestWithParam<ThreadCase> {};

// One thread per 270 rows (measured in bench/EncoderBench), never more than
// the cores and never none, also when the core count is unknown (0).
TEST_P(EncoderThreadsRule, GivesOneThreadPerBandOfRowsWithinTheCores) {
    const auto& test = GetParam();
    EXPECT_EQ(EncoderThreads::forPicture(test.width, test.height, test.cores), test.threads);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EncoderThreadsRule,
                         ::testing::Values(ThreadCase{"FullHdOnEightCores", 1920, 1080, 8, 4},
                                           ThreadCase{"RetinaOnEightCores", 2880, 1800, 8, 6},
                                           ThreadCase{"FullHdOnTwoCores", 1920, 1080, 2, 2},
                                           ThreadCase{"SmallPicture", 320, 240, 8, 1},
                                           ThreadCase{"UnknownCoreCount", 1920, 1080, 0, 1},
                                           ThreadCase{"HugePictureOnManyCores", 7680, 4320, 64, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
