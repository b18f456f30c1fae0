#include "platform/files/CurrentUser.h"

#include <unistd.h>

namespace vantoro::platform::CurrentUser {

uid_t id() {
    static const uid_t user = ::getuid();
    return user;
}

}  // namespace vantoro::platform::CurrentUser
