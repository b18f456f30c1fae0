#include "native/App/cli/CapCutReviewRunner.h"

#include <cstdio>
#include <exception>

#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/HeldLine.h"
#include "native/App/cli/SingleInstance.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"

namespace vantoro::cli::CapCutReviewRunner {
namespace {

struct Output {
    const char* success;
    const char* heldPrefix;
};

Output outputOf(Mode mode) {
    switch (mode) {
        case Mode::preDisplayRestoration:
            return {
                "Current CapCut window preserved. Previous restoration remains unknown; physical-only capture is fenced while "
                "its target lives. No window or Space action was issued.",
                "CapCut pre-display restoration review held: "};
        case Mode::unownedPreDisplayExit:
            return {"Unowned pre-display exit remains unknown. Current window preserved; no operation replayed.",
                    "CapCut unowned pre-display review held: "};
        case Mode::preDisplayExit:
            return {
                "CapCut exit outcome remains unknown. Current window preserved; physical-only capture is fenced until the old "
                "target exits.",
                "CapCut pre-display review held: "};
        case Mode::preservingCurrentWindow:
            return {"Current CapCut window preserved; retired refresh authority reconciled without window actions.",
                    "CapCut current-window review held: "};
        case Mode::observedRecovery:
            return {"Observed CapCut recovery retained. Old unknown action is preserved; no OS action was replayed.",
                    "CapCut observed recovery held: "};
    }
    return {"", ""};
}

bool exclusive() { return SingleInstance::exclusiveProcessCheck() == ExclusiveProcessAnswer::alone; }

QCoro::Task<void> review(Mode mode, std::string id, std::string evidence) {
    switch (mode) {
        case Mode::preDisplayRestoration:
            co_return co_await CapCutRefreshJournal::reviewPreservingCurrentWindow(
                id, evidence, CapCutCurrentWindowReview::preDisplayRestoration, exclusive);
        case Mode::unownedPreDisplayExit:
            co_return co_await CapCutRefreshJournal::reviewUnownedPreDisplayExit(id, evidence, exclusive);
        case Mode::preDisplayExit:
            co_return co_await CapCutRefreshJournal::reviewPreservingCurrentWindow(
                id, evidence, CapCutCurrentWindowReview::preDisplayExit, exclusive);
        case Mode::preservingCurrentWindow:
            co_return co_await CapCutRefreshJournal::reviewPreservingCurrentWindow(
                id, evidence, CapCutCurrentWindowReview::preservingCurrentWindow, exclusive);
        case Mode::observedRecovery: co_return co_await CapCutRefreshJournal::reviewObservedRecovery(id, evidence);
    }
}

}  // namespace

QCoro::Task<int> run(Mode mode, std::string id, std::string evidence) {
    const Output output = outputOf(mode);
    try {
        co_await review(mode, id, evidence);
    } catch (const std::exception&) {
        co_return held(output.heldPrefix, std::current_exception());
    }
    std::printf("%s\n", output.success);
    co_return done;
}

}  // namespace vantoro::cli::CapCutReviewRunner
