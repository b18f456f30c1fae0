#pragma once

#include <stdexcept>
#include <string>

namespace vantoro::platform {

// A stored record that does not decode: malformed JSON, a missing key, a value
// of the wrong type or out of its range. It aborts the read of the enclosing
// document; the journal reports it as corrupt where its open decodes.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vantoro::platform
