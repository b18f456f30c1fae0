#pragma once

#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "platform/encoding/Uuid.h"

namespace vantoro::cli {

// The one runner of the three local recovery modes, started once the entry
// has checked the arguments and that no other instance runs. It watches the
// local user's input for the rest of the process: the recovery's authority
// ends at the first click, drag, key or scroll. Prints the result record as
// one JSON line and answers 0; a held recovery prints the held line and
// answers 1; monitors that cannot be installed answer 2.
namespace LocalRecoveryRunner {

enum class Mode { reviewAndRestore, reconcileChild, retireChild };

// `arguments` is the whole argument vector (the option at 1); `run` and
// `selected` are arguments 2 and 3 as parsed by the entry.
QCoro::Task<int> run(Mode mode, std::vector<std::string> arguments, platform::Uuid run, platform::Uuid selected);

}  // namespace LocalRecoveryRunner
}  // namespace vantoro::cli
