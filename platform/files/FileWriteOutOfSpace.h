#pragma once

#include <stdexcept>

namespace vantoro::platform {

// The file error "out of space": what a bounded writer throws when its body
// would exceed the room it is allowed. It carries its code and nothing else.
class FileWriteOutOfSpace : public std::runtime_error {
public:
    static constexpr int code = 640;

    FileWriteOutOfSpace() : std::runtime_error("The file could not be written because there is not enough space.") {}
};

}  // namespace vantoro::platform
