#pragma once

namespace vantoro::testing {

// Reaps every ended child of this program. A test program is a child
// subreaper, so a process a case started indirectly becomes its child once
// the process that started it exits, and nothing else reaps it when it ends.
// Call only where the case's own children are all reaped.
void reapEndedChildren();

}  // namespace vantoro::testing
