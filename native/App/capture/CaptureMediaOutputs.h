#pragma once

namespace vantoro {

class CaptureController;
class Transport;

// How the application delegate joins the capture to the transport: each
// access unit becomes a record of kind 1 at its presentation time
// (microseconds) and counts as "encoded", each Opus packet a record of
// kind 2 at time 0, and the video queue asks the transport whether it takes
// one more frame before each submission.
namespace CaptureMediaOutputs {

void connect(CaptureController& capture, Transport& transport);

}  // namespace CaptureMediaOutputs
}  // namespace vantoro
