#pragma once

#include <stdexcept>

namespace vantoro::platform {

// A value that cannot be written as JSON: a non-finite double, a string that
// is not valid UTF-8, or arrays and objects nested deeper than any reader
// accepts (JsonReader::maxNesting). Nothing is written in that case.
class JsonWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vantoro::platform
