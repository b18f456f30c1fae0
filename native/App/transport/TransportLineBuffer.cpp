#include "native/App/transport/TransportLineBuffer.h"

namespace vantoro {

bool TransportLineBuffer::append(std::span<const uint8_t> bytes) {
    text_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return size() <= limit;
}

std::optional<std::string> TransportLineBuffer::nextLine() {
    const size_t end = text_.find('\n', start_);
    if (end == std::string::npos) {
        text_.erase(0, start_);
        start_ = 0;
        return std::nullopt;
    }
    std::string line = text_.substr(start_, end - start_);
    start_ = end + 1;
    return line;
}

void TransportLineBuffer::clear() {
    text_.clear();
    start_ = 0;
}

}  // namespace vantoro
