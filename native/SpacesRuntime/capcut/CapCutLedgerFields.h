#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantoro {

// Reads of the untyped JSON the CapCut readers and reviews take from other
// components' files (a Spaces run's "intents.json", a numeric failure file):
// each key must be present with a value of the kind asked for, an integer
// within its type's range (a Boolean or a fraction never passes for one);
// anything else is CapCutRefreshFailure::held.
namespace CapCutLedgerFields {

using Json = nlohmann::json;

// The Spaces run's files the readers take: its ledger and the receipt of its
// observed retirement.
inline constexpr const char* kLedgerName = "intents.json";
inline constexpr const char* kRetirementName = "owned-display-observed-retirement.json";

// The bytes parsed (a parse error passes through); `held` unless an object.
Json parseObject(std::string_view bytes);
const Json& object(const Json& parent, const char* key);
int32_t int32(const Json& parent, const char* key);
uint32_t uint32(const Json& parent, const char* key);
int64_t int64(const Json& parent, const char* key);
uint64_t uint64(const Json& parent, const char* key);
bool boolean(const Json& parent, const char* key);

// `parent[key]` is a number equal to `value` (integers compared exactly).
bool numberEquals(const Json& parent, const char* key, const Json& value);
// `parent[key]` is a number greater than 0.
bool positiveNumber(const Json& parent, const char* key);

}  // namespace CapCutLedgerFields
}  // namespace vantoro
