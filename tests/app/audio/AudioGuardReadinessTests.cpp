#include <gtest/gtest.h>

#include "native/App/audio/AudioGuardReadiness.h"

namespace vantoro {
namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(AudioGuardReadiness, DecidesOnceOnALineTheEndOrTooManyBytes) {
    const std::string line = R"({"birth":17,"muted":true,"pid":4321,"session":"S","extra":[1]})"
                             "\n";
    AudioGuardReadiness split;
    EXPECT_FALSE(split.receive(bytes(line.substr(0, 10))));
    EXPECT_FALSE(split.result().has_value());
    EXPECT_TRUE(split.receive(bytes(line.substr(10))));
    const auto ready = split.result();
    ASSERT_TRUE(ready && *ready);
    EXPECT_EQ((*ready)->pid, 4321);
    EXPECT_EQ((*ready)->birth, 17u);
    EXPECT_EQ((*ready)->session, "S");
    split.expire();
    EXPECT_TRUE(split.result() && *split.result()) << "the first decision stands";

    AudioGuardReadiness ended;
    ended.receive(bytes(R"({"birth":17)"));
    EXPECT_TRUE(ended.receive({}));
    ASSERT_TRUE(ended.result().has_value()) << "decided";
    EXPECT_FALSE(*ended.result()) << "with nothing";

    AudioGuardReadiness oversized;
    EXPECT_TRUE(oversized.receive(bytes(std::string(1025, ' '))));
    EXPECT_FALSE(*oversized.result());

    AudioGuardReadiness late;
    late.expire();
    EXPECT_FALSE(*late.result());
}

TEST(AudioGuardReadiness, DecodesOnlyTheFourKeysOfTheirTypes) {
    const char* refused[] = {
        R"({"birth":17,"muted":1,"pid":4321,"session":"S"})",
        R"({"birth":-17,"muted":true,"pid":4321,"session":"S"})",
        R"({"birth":17,"muted":true,"pid":1.5,"session":"S"})",
        R"({"birth":17,"muted":true,"pid":4321})",
        R"({"birth":17,"muted":true,"pid":4294967296,"session":"S"})",
        R"([1])",
        R"(not json)",
    };
    for (const char* line : refused) EXPECT_FALSE(AudioGuardReadiness::decode(line)) << line;
    EXPECT_FALSE(AudioGuardReadiness::decode(R"({"birth":17,"muted":false,"pid":1,"session":"S"})")->muted);
}

}  // namespace
}  // namespace vantoro
