#pragma once

#include <string>

#include "platform/encoding/Uuid.h"

namespace vantoro {

// What the operator names to settle one recovery child: the reviewed run,
// its reviewed intent and the review's pin, then the child run, its one move
// intent and the pin of the child's journal.
struct LocalRecoveryChildRequest {
    platform::Uuid run;
    platform::Uuid selected;
    std::string expectedSourceSHA256;
    platform::Uuid childRun;
    platform::Uuid childIntent;
    std::string childSourceSHA256;
};

}  // namespace vantoro
