#pragma once

#include "native/App/access/Pasteboard.h"

namespace vantoro {

// The machine's general pasteboard (platform::SystemPasteboard) as a
// Pasteboard: its change count is the machine's, so a copy made by any
// process moves it; its types are those its items list, each once, in order;
// the marker types are pasteboard types of the same names.
class GeneralPasteboard final : public Pasteboard {
public:
    static GeneralPasteboard& shared();

    int64_t changeCount() const override;
    std::vector<std::string> types() const override;
    std::optional<std::string> plainText() const override;

private:
    GeneralPasteboard() = default;
};

}  // namespace vantoro
