#include "native/SpacesRuntime/capcut/CapCutRecoveryTerms.h"

#include <initializer_list>

namespace vantoro {

const CapCutRecoveryTerms CapCutRecoveryTerms::observedOriginal{99, nullptr,
                                                                "observed-original-window-and-display-restored-owner-retired"};
const CapCutRecoveryTerms CapCutRecoveryTerms::currentWindow{100, "not-required-normally-released-ledger",
                                                             "observed-display-restored-current-window-preserved-owner-retired"};
const CapCutRecoveryTerms CapCutRecoveryTerms::preDisplayExit{
    103, "previous-release-pre-display-exit-unknown",
    "observed-display-restored-pre-display-exit-unknown-current-window-preserved"};
const CapCutRecoveryTerms CapCutRecoveryTerms::unownedPreDisplayExit{
    104, nullptr, "observed-unowned-pre-display-exit-unknown-current-window-preserved"};
const CapCutRecoveryTerms CapCutRecoveryTerms::preDisplayRestoration{
    105, "previous-release-pre-display-restoration-unknown",
    "observed-display-restored-pre-display-restoration-unknown-current-window-preserved"};

const CapCutRecoveryTerms* CapCutRecoveryTerms::of(int64_t reader) {
    for (const auto* terms :
         {&observedOriginal, &currentWindow, &preDisplayExit, &unownedPreDisplayExit, &preDisplayRestoration}) {
        if (terms->minimumReader == reader) return terms;
    }
    return nullptr;
}

}  // namespace vantoro
