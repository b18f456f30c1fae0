#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/StagedNames.h"

namespace {

using vantoro::platform::StagedNames::fresh;
using vantoro::platform::StagedNames::writerOf;

constexpr const char* kUuid = "0F5E1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B";

TEST(StagedNames, ANameCarriesItsWriterAndNoOtherFormDoes) {
    const struct {
        std::string name;
        std::optional<pid_t> writer;
    } cases[] = {
        {std::string("4242-") + kUuid, 4242},      {"intents.json", std::nullopt},
        {"desktop-visits.json", std::nullopt},     {std::string("-") + kUuid, std::nullopt},
        {std::string("0-") + kUuid, std::nullopt}, {std::string("42a-") + kUuid, std::nullopt},
        {"4242-not-a-uuid", std::nullopt},         {std::string("99999999999999999999-") + kUuid, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(writerOf(c.name), c.writer) << c.name;
}

TEST(StagedNames, EveryFreshNameIsThisProcesssAndNew) {
    const std::string first = fresh();
    EXPECT_EQ(writerOf(first), ::getpid()) << first;
    EXPECT_NE(fresh(), first);
}

}  // namespace
