#pragma once

#include <optional>
#include <string>

namespace vantoro::platform {

// This machine's hardware identity, the counterpart of the Mac's host UUID:
// /etc/machine-id (32 hexadecimal digits) written as an upper-case UUID.
namespace HostIdentity {

// Nothing when the file cannot be read or does not hold 32 hexadecimal digits.
std::optional<std::string> hostUUID();

}  // namespace HostIdentity
}  // namespace vantoro::platform
