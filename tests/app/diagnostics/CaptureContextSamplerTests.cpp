#include <chrono>
#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/CaptureContextSampler.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

int kSampledStream = 0;

// A read that waits on the sampler's queue until the test lets it finish.
class HeldRead {
public:
    // A failed test never leaves the sampler's queue waiting.
    ~HeldRead() {
        if (!released) release();
    }
    CaptureContextSampler::Read read(int64_t generation) {
        return [this, future = released_.get_future().share(), generation]() -> std::optional<DiagnosticContext> {
            entered_.set_value();
            future.wait();
            DiagnosticContext context;
            context.generation = generation;
            return context;
        };
    }
    // The read has begun, so its start time has been taken.
    void awaitEntered() { entered_.get_future().wait(); }
    void release() {
        released = true;
        released_.set_value();
    }

private:
    bool released = false;
    std::promise<void> entered_;
    std::promise<void> released_;
};

CaptureContextSampler::Read immediate(int64_t generation) {
    return [generation]() -> std::optional<DiagnosticContext> {
        DiagnosticContext context;
        context.generation = generation;
        return context;
    };
}

class CaptureContextSamplerTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        ring.setEnabledLocally(true);
        ring.beginCapture(3);
    }
    int64_t lifecycle() { return json::parse(ring.exportLocally())["lifecycle"].get<int64_t>(); }

    CaptureDiagnosticRing ring;
    CaptureContextSampler sampler{ring};
};

TEST_F(CaptureContextSamplerTest, OneReadInFlightAndOneSampleASecond) {
    const auto token = sampler.bind(&kSampledStream, 3);
    HeldRead held;
    EXPECT_TRUE(sampler.sampleAsync(token, &kSampledStream, 3, 10, held.read(3)));
    EXPECT_FALSE(sampler.sampleAsync(token, &kSampledStream, 3, 12.5, immediate(3))) << "a read is in flight";
    held.release();
    sampler.drain();
    EXPECT_EQ(lifecycle(), 2) << "the context was published";
    EXPECT_FALSE(sampler.sampleAsync(token, &kSampledStream, 3, 10.9, immediate(3))) << "0.9 s after the last sample";
    EXPECT_TRUE(sampler.sampleAsync(token, &kSampledStream, 3, 11, immediate(3)));
    sampler.drain();
}

TEST_F(CaptureContextSamplerTest, OnlyTheCurrentBindingSamples) {
    const auto token = sampler.bind(&kSampledStream, 3);
    int other = 0;
    EXPECT_FALSE(sampler.sampleAsync(token, &other, 3, 10, immediate(3))) << "another stream";
    EXPECT_FALSE(sampler.sampleAsync(token, &kSampledStream, 4, 10, immediate(4))) << "another generation";
    EXPECT_FALSE(sampler.sampleAsync(token, &kSampledStream, 3, std::numeric_limits<double>::quiet_NaN(), immediate(3)));
    EXPECT_TRUE(sampler.sampleAsync(token, &kSampledStream, 3, 10, immediate(4)));
    sampler.drain();
    EXPECT_EQ(lifecycle(), 1) << "a context of another generation is not published";

    ring.setEnabledLocally(false);
    ring.beginCapture(3);
    const auto fresh = sampler.bind(&kSampledStream, 3);
    EXPECT_FALSE(sampler.sampleAsync(fresh, &kSampledStream, 3, 20, immediate(3))) << "the switch is off";
}

TEST_F(CaptureContextSamplerTest, AReadOfAnEndedBindingNeitherPublishesNorFreesTheNextOne) {
    const auto old = sampler.bind(&kSampledStream, 3);
    HeldRead held;
    double oldDuration = -1;
    ASSERT_TRUE(sampler.sampleAsync(old, &kSampledStream, 3, 10, held.read(3),
                                    [&oldDuration](double seconds) { oldDuration = seconds; }));
    held.awaitEntered();
    sampler.reset();
    const auto fresh = sampler.bind(&kSampledStream, 3);
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(sampler.sampleAsync(fresh, &kSampledStream, 3, 10, immediate(3))) << "the old read is still in flight";
    clock().advance(std::chrono::microseconds(37'400));
    held.release();
    sampler.drain();
    EXPECT_EQ(lifecycle(), 1) << "the ended binding's context was dropped";
    EXPECT_NEAR(oldDuration, 0.0374, 1e-9) << "its duration is still reported";
    EXPECT_TRUE(sampler.sampleAsync(fresh, &kSampledStream, 3, 10, immediate(3)));
    sampler.drain();
    EXPECT_EQ(lifecycle(), 2);
}

}  // namespace
}  // namespace vantoro::testing
