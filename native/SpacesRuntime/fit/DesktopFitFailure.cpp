#include "native/SpacesRuntime/fit/DesktopFitFailure.h"

#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro {

platform::JsonFields::OrderedJson DesktopFitFailure::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["operation"] = operation;
    out["error"] = error;
    out["display"] = std::to_string(display);
    out["original"] = std::to_string(original);
    out["current"] = current ? std::to_string(*current) : "unreadable";
    out["visits"] = std::to_string(visits);
    out["selectionUnknown"] = selectionUnknown ? "true" : "false";
    out["frames"] = std::to_string(frames);
    return out;
}

void DesktopFitFailure::write(const std::filesystem::path& run) const { ReceiptFiles::write(toJson(), run / kFileName); }

}  // namespace vantoro
