#pragma once

namespace vantoro::cli {

// "--probe-permissions": prints {"screenRecording":B,"accessibility":B} as
// one line, asking both permissions without ever prompting; status 0.
int runPermissionProbe();

}  // namespace vantoro::cli
