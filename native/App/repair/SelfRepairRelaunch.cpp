// The relaunch of an idle application whose cleanup stays held.

#include <unistd.h>

#include <cstdio>

#include "native/App/repair/InstallIdentity.h"
#include "native/App/repair/SelfRepair.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/UserDefaults.h"
#include "platform/process/DetachedProcess.h"
#include "platform/tasks/Clock.h"

namespace vantoro::SelfRepair {

void relaunch(bool resumeAccess) {
    const double now = static_cast<double>(platform::Clock::current().wallMilliseconds()) / 1000.0;
    auto defaults = platform::UserDefaults::standard();
    defaults.setDouble(relaunchKey, now);
    defaults.setDouble(InstallIdentity::handoverKey, now);
    defaults.setBool(InstallIdentity::resumeAccessKey, resumeAccess);
    defaults.synchronize();
    // The shell waits for this process to be gone, so the new one finds no other instance.
    if (const auto bundle = platform::BundleInfo::mainURL()) {
        platform::DetachedProcess::start("/bin/sh", {"-c", "sleep 1; exec \"$0/Contents/MacOS/VantoroMac\"", bundle->string()});
    }
    std::fflush(nullptr);
    // No quit handling, capture stop or audio handshake: the successor repairs.
    ::_exit(0);
}

}  // namespace vantoro::SelfRepair
