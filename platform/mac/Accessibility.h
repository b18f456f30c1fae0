#pragma once

#include <cstdint>
#include <string>

#include "platform/mac/AXAnswer.h"
#include "platform/types/AXUIElement.h"

namespace vantoro::platform {

// The accessibility interface to other apps, answered by the simulated Mac.
// Every message goes to the app that owns the element and waits for its
// answer up to the element's messaging time-out (the system default is 6
// seconds): an app that takes that long or longer answers
// AXError::cannotComplete once the time-out has passed on the platform clock.
// An untrusted process gets AXError::apiDisabled from every message.
namespace Accessibility {

// "axIsProcessTrusted": whether this process holds the accessibility
// permission. A "fail" rule answers false.
bool isProcessTrusted();
// "axIsProcessTrustedWithPrompt": as isProcessTrusted, and an untrusted
// process has the system ask the owner (who answers in System Settings).
bool isProcessTrustedWithPrompt();

// The application element of `pid`; never fails (messages to it may).
AXUIElement createApplication(int32_t pid);
// The system-wide element. It knows "AXRole" ("AXSystemWide"),
// "AXFocusedUIElement" (the frontmost app's focused element; no value when it
// has none) and "AXFocusedApplication".
AXUIElement createSystemWide();
// Sets how long messages to `element` may wait; 0 restores the system
// default and a negative time is AXError::illegalArgument.
int32_t setMessagingTimeout(const AXUIElement& element, double seconds);

// "axAttribute": the attribute's value. A "fail" rule reports its integer
// value as the status (AXError::cannotComplete without one); a "return" rule
// answers its JSON value (null: no value; an array of numbers: the app's
// elements of those windows; {x, y}: a point; {width, height}: a size).
// Application elements know "AXWindows" (the app's windows on a current Space
// or minimized, front to back; the Finder's ends with its desktop element
// while no Finder window covers the main display), "AXFocusedWindow" (its
// front window on screen, AXError::noValue without one), "AXRole" and
// "AXTitle"; window elements know "AXRole", "AXSubrole", "AXTitle",
// "AXMinimized", "AXFullScreen", "AXPosition", "AXSize", "AXParent" (the
// application element), "AXDescription" (AXError::noValue), "AXFocused" (the
// app's front window on screen), "AXMain" (its front standard window on
// screen) and "AXModal" (false); the Finder's
// desktop knows "AXRole" ("AXScrollArea"), "AXDescription" ("desktop"),
// "AXSubrole" (AXError::noValue) and "AXParent"; any other attribute is
// AXError::attributeUnsupported, and an app's own answers override these.
// Applications also know "AXFocusedUIElement" and the Boolean attributes
// their record lists ("AXManualAccessibility"); the elements of their
// interface (text fields, buttons, groups) know "AXRole", "AXSubrole",
// "AXParent", "AXChildren", "AXWindow", "AXPosition", "AXSize", "AXFocused"
// and "AXValue" (no value for a secure field).
AXAnswer copyAttributeValue(const AXUIElement& element, const std::string& attribute);

// "axAttributeSettable": whether the attribute can be written, as a Boolean
// value. A "fail" rule reports its integer value as the status
// (AXError::cannotComplete without one); a "return" rule answers its Boolean.
// Window elements can write "AXPosition" and "AXSize" as far as the window
// allows, "AXMinimized", applications the Boolean attributes their record
// lists, editable interface elements "AXValue" and "AXFocused"; every other
// known attribute is read-only.
AXAnswer isAttributeSettable(const AXUIElement& element, const std::string& attribute);

// "axSetAttribute": writes a point to "AXPosition", a size to "AXSize" or a
// Boolean to "AXMinimized" of a window element (a size is clamped to what the
// window allows; a minimized window leaves the screen), a Boolean to an
// application's listed attribute, a text to an editable element's "AXValue",
// true to its "AXFocused". A "fail" rule
// reports its integer value as the status (AXError::cannotComplete without
// one) and nothing changes; a "return" rule reports success and nothing
// changes, as an app that takes a write but has not applied it yet. A part
// the window does not let be written is AXError::attributeUnsupported, a value
// of the wrong kind AXError::illegalArgument.
int32_t setAttributeValue(const AXUIElement& element, const std::string& attribute, const AXValue& value);

// "axElementAtPosition": the element at a global point, asked of the
// system-wide element (any other element is AXError::illegalArgument): the
// smallest interface element containing the point in the frontmost on-screen
// window containing it, else that window's element; AXError::noValue when no
// window is there.
AXAnswer copyElementAtPosition(const AXUIElement& element, double x, double y);

// "axActionNames": the actions the element offers, as a list of texts. A
// "fail" rule reports its integer value as the status (AXError::cannotComplete
// without one); a "return" rule answers its JSON value as an attribute read does.
AXAnswer copyActionNames(const AXUIElement& element);

// "axPerformAction": performs `action` on the element. A "fail" rule reports
// its integer value as the status (AXError::cannotComplete without one) and
// nothing happens; a "return" rule reports success and nothing happens. A
// window element offers "AXRaise", which brings it in front of the others. An
// action the element does not offer is AXError::actionUnsupported.
int32_t performAction(const AXUIElement& element, const std::string& action);

// "axElementPid": the process id of the app that owns the element, asked of
// the element itself rather than taken from whoever created the reference.
// A "fail" rule reports its integer value as the status (AXError::failure
// without one); a "return" rule answers its integer as the pid. An element of
// a window whose process has gone is AXError::invalidUIElement.
int32_t getPid(const AXUIElement& element, int32_t& pid);

}  // namespace Accessibility
}  // namespace vantoro::platform
