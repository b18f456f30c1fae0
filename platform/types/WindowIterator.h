#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types/WindowTagRow.h"

namespace vantoro::platform {

// Walks the windows of a query result: each successful advance moves to the
// next window, whose number and tag word can then be read.
class WindowIterator {
public:
    explicit WindowIterator(std::vector<WindowTagRow> rows) : rows_(std::move(rows)) {}

    int32_t count() const { return static_cast<int32_t>(rows_.size()); }
    // False once every window has been visited.
    bool advance();
    // 0 before the first advance and after the last.
    uint32_t windowID() const;
    uint64_t tags() const;

private:
    const WindowTagRow* current() const;

    std::vector<WindowTagRow> rows_;
    size_t next_ = 0;
};

}  // namespace vantoro::platform
