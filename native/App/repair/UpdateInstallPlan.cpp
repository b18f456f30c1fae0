#include "native/App/repair/UpdateInstallPlan.h"

#include "platform/encoding/JsonWriter.h"
#include "platform/files/DurableFile.h"

namespace vantoro {

nlohmann::ordered_json UpdateInstallPlan::toJSON() const {
    return {
        {"parentPID", parentPID}, {"oldVersion", oldVersion}, {"newVersion", newVersion}, {"sha256", sha256}, {"bytes", bytes}};
}

std::filesystem::path UpdateInstallPlan::write(const std::filesystem::path& directory) const {
    platform::DurableFile::replace(directory, fileName, ".plan.json.tmp", platform::JsonWriter::write(toJSON()));
    const auto plan = directory / fileName;
    std::filesystem::permissions(plan, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    return plan;
}

}  // namespace vantoro
