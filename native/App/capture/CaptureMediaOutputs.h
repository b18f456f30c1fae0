#pragma once

namespace vantoro {

class CaptureController;
class Transport;

// How the capture is joined to the transport, which the shell's
// `HelperEvents` does at launch (through `ControllerSessionCapture`): each
// access unit becomes a record of kind 1 at its presentation time
// (microseconds) and counts as "encoded", each Opus packet a record of
// kind 2 at time 0, and the video queue asks the transport whether it takes
// one more frame before each submission.
namespace CaptureMediaOutputs {

void connect(CaptureController& capture, Transport& transport);

}  // namespace CaptureMediaOutputs
}  // namespace vantoro
