#include "native/App/shell/base/SelfRepairHost.h"

#include "native/App/repair/SelfRepair.h"
#include "platform/files/Directories.h"

namespace vantoro::shell {

SelfRepair::LaunchOutcome SelfRepairHost::repairAtLaunch() { return SelfRepair::repairAtLaunch(); }

bool SelfRepairHost::recordsHeld() { return !SelfRepair::heldRecords(platform::Directories::applicationSupport()).empty(); }

void SelfRepairHost::relaunch(bool resumeAccess) { SelfRepair::relaunch(resumeAccess); }

}  // namespace vantoro::shell
