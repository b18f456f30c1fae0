#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro::SelfRepair {

// A loosely read record's number as an `Integer`, when it is an integer
// within that type's range; nothing otherwise (a fraction, a float of any
// size, a value of another type), so a record never yields a value its
// writer could not have stored.
template <typename Integer>
std::optional<Integer> recordInteger(const nlohmann::json& value) {
    try {
        return platform::JsonRecord::Codec<Integer>::decode(value);
    } catch (const platform::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace vantoro::SelfRepair
