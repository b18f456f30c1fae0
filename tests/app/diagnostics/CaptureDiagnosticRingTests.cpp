#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/CaptureDiagnosticRing.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

// Two streams the ring tells apart by identity only.
int kStream = 0;
int kOtherStream = 0;

DiagnosticContext contextAt(double sampledAt, int64_t generation) {
    DiagnosticContext context;
    context.sampledAt = sampledAt;
    context.generation = generation;
    return context;
}

DiagnosticFrame frame(int64_t status = 0) {
    DiagnosticFrame made;
    made.status = status;
    return made;
}

// A ring switched on, collecting generation 7, with a context sampled at 10.
class CaptureDiagnosticRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ring.setEnabledLocally(true);
        ring.beginCapture(7);
        ring.publish(contextAt(10, 7), &kStream);
    }
    json exported() const { return json::parse(ring.exportLocally()); }
    std::vector<double> capturedTimes() const {
        std::vector<double> times;
        const json body = exported();
        for (const auto& record : body["records"]) times.push_back(record["capturedAt"].get<double>());
        return times;
    }

    CaptureDiagnosticRing ring;
};

TEST_F(CaptureDiagnosticRingTest, FramesAreTakenAtMostEveryHalfSecond) {
    for (const double t : {10.0, 10.3, 10.5, 10.99}) ring.append(frame(), &kStream, t);
    EXPECT_EQ(capturedTimes(), (std::vector<double>{10.0, 10.5}));
    const json body = exported();
    EXPECT_EQ(body["lifecycle"], 2);
    EXPECT_EQ(body["generation"], 7);
    EXPECT_EQ(body["records"][1]["contextAge"], 0.5);
    EXPECT_EQ(body["records"][1]["context"]["generation"], 7);
}

TEST_F(CaptureDiagnosticRingTest, FramesThatDoNotFitTheContextAreRefused) {
    EXPECT_FALSE(ring.append(frame(), &kOtherStream, 11)) << "another stream";
    EXPECT_FALSE(ring.append(frame(), &kStream, 9.9)) << "before the context was sampled";
    DiagnosticFrame huge;
    huge.bufferWidth = 40'000;
    EXPECT_FALSE(ring.append(huge, &kStream, 11)) << "not finite";
    EXPECT_FALSE(ring.append(frame(), &kStream, std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(ring.append(frame(), &kStream, 11));

    ring.beginCapture(8);
    EXPECT_FALSE(ring.append(frame(), &kStream, 20)) << "no context published for the new capture";
    ring.publish(contextAt(20, 7), &kStream);
    EXPECT_FALSE(ring.append(frame(), &kStream, 21)) << "a context of another generation is ignored";
    EXPECT_EQ(exported()["lifecycle"], 1);
}

TEST_F(CaptureDiagnosticRingTest, ThirtyThreeFramesKeepTheLastThirtyTwoOldestFirst) {
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(ring.append(frame(), &kStream, 10 + i * 0.5));
    const auto times = capturedTimes();
    ASSERT_EQ(times.size(), 32u);
    EXPECT_EQ(times.front(), 10.5);
    EXPECT_EQ(times.back(), 26.0);
}

TEST_F(CaptureDiagnosticRingTest, AStopKeepsTheRecordsUntilTheNextCapture) {
    ring.append(frame(), &kStream, 10);
    ring.endCapture(8, true);
    json body = exported();
    EXPECT_EQ(body["generation"], 7);
    EXPECT_EQ(body["lifecycle"], 0);
    EXPECT_EQ(body["records"].size(), 1u);
    EXPECT_TRUE(ring.holdsRetainedRecords());
    ring.endCapture(9, true);
    EXPECT_EQ(exported()["records"].size(), 1u) << "a later stop without records keeps them";

    ring.beginCapture(9);
    body = exported();
    EXPECT_EQ(body["generation"], 9);
    EXPECT_EQ(body["lifecycle"], 1);
    EXPECT_TRUE(body["records"].empty());
}

TEST_F(CaptureDiagnosticRingTest, AStopWithoutRetentionOrASwitchChangeDropsEverything) {
    ring.append(frame(), &kStream, 10);
    ring.endCapture(8, false);
    EXPECT_EQ(exported(), (json{{"format", 1}, {"generation", 8}, {"lifecycle", 0}, {"records", json::array()}}));

    ring.beginCapture(9);
    ring.publish(contextAt(10, 9), &kStream);
    ring.append(frame(), &kStream, 10);
    ring.endCapture(10, true);
    ring.setEnabledLocally(false);
    ring.setEnabledLocally(true);
    EXPECT_EQ(exported(), (json{{"format", 1}, {"lifecycle", 0}, {"records", json::array()}}));
    EXPECT_FALSE(ring.holdsRetainedRecords());
}

TEST_F(CaptureDiagnosticRingTest, WithTheSwitchOffNothingIsCollected) {
    ring.setEnabledLocally(false);
    ring.beginCapture(8);
    ring.publish(contextAt(10, 8), &kStream);
    EXPECT_FALSE(ring.append(frame(), &kStream, 11));
    EXPECT_EQ(exported(), (json{{"format", 1}, {"generation", 8}, {"lifecycle", 1}, {"records", json::array()}}))
        << "the generation and lifecycle are tracked all the same";
}

}  // namespace
}  // namespace vantoro::testing
