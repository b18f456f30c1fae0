#include "platform/tasks/ChildProgramClock.h"

#include <cstdlib>
#include <string_view>

#include "platform/tasks/Clock.h"
#include "platform/tasks/QueueWaitFreeClock.h"

namespace vantoro::platform::ChildProgramClock {

// The build that carries the tests compiles this file with the hook (see CMakeLists.txt).
#ifdef VANTORO_TEST_CHILD_CLOCK
void select() {
    const char* named = std::getenv("VANTORO_TEST_CLOCK");
    if (!named || std::string_view(named) != "queue-wait-free") return;
    static QueueWaitFreeClock clock;
    Clock::setCurrent(&clock);
}
#else
void select() {}
#endif

}  // namespace vantoro::platform::ChildProgramClock
