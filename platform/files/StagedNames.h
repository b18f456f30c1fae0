#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/StagingFolder.h"

namespace vantoro::platform {

// The names files are staged under before a publish moves them to their own
// name. Each belongs to one writer, "<pid>-<UUID>", so no publish waits for
// another process's: a stopped or stalled writer holds only its own name.
namespace StagedNames {

// A name no other publish uses: this process's id and a new random UUID.
std::string fresh();

// The process that staged `name`; nothing for a name of another form (one
// an earlier build staged under the file's own name).
std::optional<pid_t> writerOf(std::string_view name);

// Once per process and staging folder, before the process's first publish
// through `staging`: removes what writers that are gone left there (a writer
// killed mid-publish), names of another form, and names of this process's
// id, which only a process that had the id before can have left. A reused
// id only keeps a dead writer's name until a later process clears it. A
// clearing that fails is tried again at the next publish. Step::clean.
void clearGoneWritersOnce(const StagingFolder& staging);

}  // namespace StagedNames
}  // namespace vantoro::platform
