#include "platform/tasks/PauseEndHooks.h"

#include <map>
#include <vector>

namespace vantoro::platform::PauseEndHooks {
namespace {

struct Registry {
    uint64_t next = 1;
    std::map<uint64_t, Hook> hooks;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

}  // namespace

uint64_t add(Hook hook) {
    const uint64_t id = registry().next++;
    registry().hooks.emplace(id, std::move(hook));
    return id;
}

void remove(uint64_t id) { registry().hooks.erase(id); }

size_t registeredCount() { return registry().hooks.size(); }

void run() {
    // A hook may add or remove hooks: run a copy, skipping those removed meanwhile.
    const auto hooks = registry().hooks;
    for (const auto& [id, hook] : hooks) {
        if (registry().hooks.count(id)) hook();
    }
}

}  // namespace vantoro::platform::PauseEndHooks
