// The controller's one list of what it has in progress, read over the state
// of each activity's owner.
#include "native/App/capture/CaptureController.h"

namespace vantoro {

CaptureActivities CaptureController::activitiesInProgress() const {
    CaptureActivities activities;
    if (streamSlot_.current()) activities.add(CaptureActivity::stream);
    if (retainedStreamForStop()) activities.add(CaptureActivity::retainedStream);
    if (virtualAdapter()) activities.add(CaptureActivity::privateDisplay);
    if (ownedDisplaySession()) activities.add(CaptureActivity::ownedDisplaySession);
    if (nativeSpacesTask_) activities.add(CaptureActivity::desktopArrangement);
    if (fullscreenSource_.pendingReturn()) activities.add(CaptureActivity::fullscreenReturn);
    return activities;
}

}  // namespace vantoro
