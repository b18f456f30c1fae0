#include "native/SpacesRuntime/adapter/DesktopSelectionPreparationDiagnostic.h"

namespace vantoro {
namespace {

std::string word(bool value) { return value ? "true" : "false"; }

}  // namespace

DesktopSelectionPreparationDiagnostic::DesktopSelectionPreparationDiagnostic(std::string stage, uint64_t beforeCurrent,
                                                                             uint64_t observedCurrent, bool orderUnchanged,
                                                                             bool descriptorsUnchanged,
                                                                             bool compatibilityUnchanged,
                                                                             std::optional<bool> axListStable)
    : stage_(std::move(stage)),
      beforeCurrent_(beforeCurrent),
      observedCurrent_(observedCurrent),
      orderUnchanged_(orderUnchanged),
      descriptorsUnchanged_(descriptorsUnchanged),
      compatibilityUnchanged_(compatibilityUnchanged),
      axListStable_(axListStable) {
    description_ = "Desktop selection preparation held [" + stage_ + "]: current " + std::to_string(beforeCurrent_) + "->" +
                   std::to_string(observedCurrent_) + ", orderedSpacesSame=" + word(orderUnchanged_) +
                   ", descriptorSetSame=" + word(descriptorsUnchanged_) + ", compatibilitySame=" +
                   word(compatibilityUnchanged_) + ", axListStable=" +
                   (axListStable_ ? word(*axListStable_) : std::string("not-sampled")) +
                   ". No target selection was retried.";
}

}  // namespace vantoro
