#pragma once

#include "native/App/repair/LaunchOutcome.h"

namespace vantoro::shell {

// The self-repair as the delegate uses it: the launch-time repair, the held
// record scan of the idle check and the relaunch. Tests replace the parts
// that would end or restart their own process.
class SelfRepairHost {
public:
    virtual ~SelfRepairHost() = default;
    virtual SelfRepair::LaunchOutcome repairAtLaunch();
    // The held record scan of Application Support found something.
    virtual bool recordsHeld();
    // Never returns in the application: the process ends and starts anew.
    virtual void relaunch(bool resumeAccess);
};

}  // namespace vantoro::shell
