#pragma once

#include <sys/types.h>

namespace vantoro::platform {

// The user this process runs as, the owner every private file and folder
// must have. Asked of the system once: the application never changes its
// user, and a commit checks the owner of several files.
namespace CurrentUser {

uid_t id();

}  // namespace CurrentUser
}  // namespace vantoro::platform
