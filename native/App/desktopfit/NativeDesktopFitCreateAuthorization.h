#pragma once

#include <cstdint>
#include <string>

#include "platform/encoding/JsonRecord.h"

namespace vantoro::NativeDesktopFitCheckpoint {

// The operator's "root-create-authorization.json": the exact number of new
// Desktops allowed for one preview. No other key is read.
struct CreateAuthorization {
    std::string previewSHA256;
    int64_t authorizedCreateCount = 0;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("previewSHA256", self.previewSHA256);
        visit("authorizedCreateCount", self.authorizedCreateCount);
    }
    static CreateAuthorization fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<CreateAuthorization>(json);
    }
};

}  // namespace vantoro::NativeDesktopFitCheckpoint
