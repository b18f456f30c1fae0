#include "native/SpacesRuntime/calibration/CalibrationChildEvidence.h"

namespace vantoro {
namespace {

const char* exitKindName(CalibrationChildEvidence::ExitKind kind) {
    switch (kind) {
        case CalibrationChildEvidence::ExitKind::notSeen: return "notSeen";
        case CalibrationChildEvidence::ExitKind::exited: return "exited";
        case CalibrationChildEvidence::ExitKind::signalled: return "signalled";
    }
    return "";
}

}  // namespace

platform::JsonFields::Json CalibrationChildEvidence::toJson() const {
    using Json = platform::JsonFields::Json;
    Json out;
    if (process) {
        out["process"] = Json{{"pid", process->pid},
                              {"birth", process->birth},
                              {"executableSHA256", process->executableSHA256},
                              {"sameCode", process->sameCode}};
    } else {
        out["process"] = nullptr;
    }
    out["stages"] = Json::array();
    for (const auto& stage : stages) {
        out["stages"].push_back(Json{{"stage", stage.stage}, {"elapsedSeconds", stage.elapsedSeconds}});
    }
    out["exit"] = Json{{"kind", exitKindName(exit.kind)},
                       {"status", exit.status},
                       {"afterExitCommand", exit.afterExitCommand},
                       {"elapsedSeconds", exit.elapsedSeconds}};
    out["absencePasses"] = absencePasses;
    out["absenceProven"] = absenceProven;
    return out;
}

}  // namespace vantoro
