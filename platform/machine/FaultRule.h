#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// fail: the call fails (`value` may carry an error code the operation reports);
// returnValue ("return"): the call answers `value` instead of reading the machine;
// mutate: `value` is a script of commands applied to the machine just before
// the call reads it, so a caller that reads twice sees the change between its reads.
enum class FaultEffect { fail, returnValue, mutate };

void to_json(nlohmann::json& json, FaultEffect effect);
void from_json(const nlohmann::json& json, FaultEffect& effect);

// One injected fault: of the calls of `operation`, the next `skip` pass
// untouched and the `count` after them take `effect`. Rules live in the
// machine's state, so a rule added by one process acts on calls in another.
struct FaultRule {
    std::string operation;
    uint32_t skip = 0;
    uint32_t count = 1;
    FaultEffect effect = FaultEffect::fail;
    nlohmann::json value;

    bool operator==(const FaultRule&) const = default;

    // Throws SimError (invalid) for an empty operation, a zero count or a
    // mutation that is not a list of commands.
    void validate() const;
    // The error code a rule carries as an integer `value`, else `fallback`.
    int64_t errorCode(int64_t fallback) const;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FaultRule, operation, skip, count, effect, value)

}  // namespace vantoro::sim
