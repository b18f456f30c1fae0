#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/encoding/Base64.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/RandomSource.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/Uuid.h"
#include "platform/encoding/JsonReader.h"

using nlohmann::ordered_json;
using namespace vantoro::platform;

namespace {

TEST(JsonWriterTest, RecordKeepsFieldOrderAndCanonicalSortsEveryLevel) {
    ordered_json record;
    record["run"] = "8A2C0E4B-1D3F-4A5B-9C6D-7E8F90A1B2C3";
    record["format"] = 3;
    record["intents"] = ordered_json::array({ordered_json{{"z", 1}, {"a", ordered_json{{"y", true}, {"b", nullptr}}}}});
    EXPECT_EQ(JsonWriter::write(record),
              R"({"run":"8A2C0E4B-1D3F-4A5B-9C6D-7E8F90A1B2C3","format":3,"intents":[{"z":1,"a":{"y":true,"b":null}}]})");
    EXPECT_EQ(JsonWriter::canonical(record),
              R"({"format":3,"intents":[{"a":{"b":null,"y":true},"z":1}],"run":"8A2C0E4B-1D3F-4A5B-9C6D-7E8F90A1B2C3"})");
}

TEST(JsonWriterTest, NumbersAreExactAndShortest) {
    struct Case {
        ordered_json value;
        const char* text;
    };
    const Case cases[] = {
        {100.0, "100"},
        {1780000000000.0, "1780000000000"},
        {-9007199254740991.0, "-9007199254740991"},
        {1e300, "1e+300"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {999999.5, "999999.5"},
        {1512.0 / 3.0, "504"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {4294967295u, "4294967295"},
    };
    for (const auto& c : cases) {
        const std::string text = JsonWriter::write(c.value);
        EXPECT_EQ(text, c.text);
        // Whatever is written reads back to the same value.
        EXPECT_EQ(ordered_json::parse(text), c.value) << text;
    }
}

TEST(JsonWriterTest, NonFiniteNumbersAndBrokenUtf8AreRefused) {
    EXPECT_THROW(JsonWriter::write(ordered_json{{"x", std::numeric_limits<double>::infinity()}}), JsonWriteError);
    EXPECT_THROW(JsonWriter::write(ordered_json(std::nan(""))), JsonWriteError);
    for (const char* broken : {"\xff", "\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        EXPECT_THROW(JsonWriter::write(ordered_json(std::string(broken))), JsonWriteError) << broken;
    }
}

TEST(JsonWriterTest, StringsEscapeSlashQuotesAndControlsAndKeepUnicode) {
    const std::string text = "/Applications/Caf\xc3\xa9.app \"q\" \\ \n\t\x01";
    EXPECT_EQ(JsonWriter::write(ordered_json(text)),
              R"("\/Applications\/Caf)"
              "\xc3\xa9"
              R"(.app \"q\" \\ \n\t\u0001")");
    EXPECT_EQ(ordered_json::parse(JsonWriter::write(ordered_json(text))), text);
    EXPECT_EQ(JsonWriter::write(ordered_json{{"a/b", "c"}}), R"({"a\/b":"c"})");
}

// `levels` arrays, or objects under the key "k", each inside the next; built
// without recursion so the test itself survives any depth.
ordered_json nested(int levels, bool objects) {
    ordered_json value = nullptr;
    for (int level = 0; level < levels; ++level) {
        ordered_json outer = objects ? ordered_json::object() : ordered_json::array();
        if (objects) {
            outer["k"] = std::move(value);
        } else {
            outer.push_back(std::move(value));
        }
        value = std::move(outer);
    }
    return value;
}

std::string nestedText(int levels, bool objects) {
    std::string text;
    for (int level = 0; level < levels; ++level) text += objects ? R"({"k":)" : "[";
    text += "null";
    for (int level = 0; level < levels; ++level) text += objects ? "}" : "]";
    return text;
}

TEST(JsonNestingTest, ReaderAndWriterTakeExactlyTheBoundedDepth) {
    const int limit = JsonReader::maxNesting;
    ASSERT_EQ(limit, 512);
    for (const bool objects : {false, true}) {
        const std::string deepest = nestedText(limit, objects);
        EXPECT_EQ(JsonWriter::write(nested(limit, objects)), deepest) << objects;
        EXPECT_EQ(JsonReader::parseOrdered(deepest), nested(limit, objects)) << objects;
        EXPECT_EQ(JsonReader::parse(deepest).dump(), ordered_json::parse(deepest).dump()) << objects;

        for (const int levels : {limit + 1, 120'000}) {
            EXPECT_THROW(JsonReader::parse(nestedText(levels, objects)), nlohmann::json::parse_error) << levels;
            EXPECT_THROW(JsonReader::parseOrdered(nestedText(levels, objects)), nlohmann::json::parse_error) << levels;
            EXPECT_THROW(JsonWriter::write(nested(levels, objects)), JsonWriteError) << levels;
        }
        nlohmann::json deeper = nlohmann::json::array();
        deeper.push_back(JsonReader::parse(deepest));
        EXPECT_THROW(JsonWriter::canonical(deeper), JsonWriteError) << objects;
    }
    // Depth is nesting, not the count of containers.
    std::string siblings = "[";
    for (int n = 0; n < 2'000; ++n) siblings += n ? ",[[]]" : "[[]]";
    siblings += "]";
    EXPECT_EQ(JsonReader::parse(siblings).size(), 2'000u);
    EXPECT_THROW(JsonReader::parse("[1,"), nlohmann::json::parse_error);
}

TEST(Base64Test, StandardAndUrlFormsRoundTripStrictly) {
    const std::vector<uint8_t> bytes{0xfb, 0xff, 0x00, 0x10, 0x3e};
    EXPECT_EQ(Base64::encode(bytes), "+/8AED4=");
    EXPECT_EQ(Base64::encodeURL(bytes), "-_8AED4");
    EXPECT_EQ(Base64::decode("+/8AED4="), bytes);
    EXPECT_EQ(Base64::decodeURL("-_8AED4"), bytes);
    EXPECT_EQ(Base64::decodeURL("-_8AED4="), bytes);
    EXPECT_EQ(Base64::decode(""), std::vector<uint8_t>{});
    for (const char* bad : {"+/8AED4", "+/8AED4==", "+/8A ED4=", "-_8AED4=", "+/8AED5=", "A==="}) {
        EXPECT_FALSE(Base64::decode(bad)) << bad;
    }
}

TEST(Sha256Test, KnownDigestsInLowerCaseHex) {
    EXPECT_EQ(Sha256::hex(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string key = "key";
    const std::string message = "The quick brown fox jumps over the lazy dog";
    const auto mac = Sha256::hmac(std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size()),
                                  std::span(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
    EXPECT_EQ(Sha256::toHex(mac), "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

TEST(UuidTest, TextIsUpperCaseAndParsingAcceptsEitherCase) {
    auto uuid = Uuid::parse("8a2c0e4b-1d3f-4a5b-9c6d-7e8f90a1b2c3");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->string(), "8A2C0E4B-1D3F-4A5B-9C6D-7E8F90A1B2C3");
    EXPECT_EQ(Uuid::parse(uuid->string()), uuid);
    for (const char* bad : {"8A2C0E4B1D3F-4A5B-9C6D-7E8F90A1B2C3", "8A2C0E4B-1D3F-4A5B-9C6D-7E8F90A1B2C", "8A2C0E4B-1D3F-4A5B-9C6D-7E8F90A1B2CG",
                            "8A2C0E4-B1D3F-4A5B-9C6D-7E8F90A1B2C3", ""}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

TEST(UuidTest, RandomUuidsAreVersion4AndRepeatableUnderASeededSource) {
    SeededRandom first(7), second(7);
    RandomSource::setCurrent(&first);
    const Uuid a = Uuid::random();
    RandomSource::setCurrent(&second);
    const Uuid b = Uuid::random();
    RandomSource::setCurrent(nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.string()[14], '4');
    EXPECT_NE(Uuid::random(), Uuid::random());
}

}  // namespace
