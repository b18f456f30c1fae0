#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "native/App/activelayout/CanvasVisibleGeometry.h"

namespace vantoro {

// Proves, for one process, that the expected on-screen windows are in the
// complete window list exactly as recorded, that the process's windows hold
// still over three reads, and that each expected window has a definite set
// of Spaces that reads the same twice, all while the process keeps its
// birth. Pure over its three readers, so every step can be driven.
class CanvasWindowMembershipProof final {
public:
    CanvasWindowMembershipProof() = delete;

    // One window of the owner in the complete window list.
    struct OwnerWindow {
        uint32_t id = 0;
        int32_t pid = 0;
        int64_t layer = 0;
        platform::Rect frame;

        bool operator==(const OwnerWindow& other) const {
            return id == other.id && pid == other.pid && layer == other.layer && CanvasCoordinates::sameRect(frame, other.frame);
        }
    };

    struct Result {
        // Every window number of the owner, ascending.
        std::vector<uint32_t> windowIDs;
        // One entry for each expected window.
        std::map<uint32_t, std::set<uint64_t>> spacesByWindow;
    };

    // `changed`: the identity, the windows or their Spaces moved, or the
    // expected windows are not what the window server shows; `unavailable`:
    // a reader failed or answered something unusable.
    class Failure : public std::runtime_error {
    public:
        enum class Case { changed, unavailable };
        explicit Failure(Case value) : std::runtime_error(name(value)), value_(value) {}
        Case value() const { return value_; }
        bool operator==(Case other) const { return value_ == other; }
        static const char* name(Case value);

    private:
        Case value_;
    };

    static constexpr size_t kMaximumWindows = 512;
    static constexpr size_t kMaximumSpaces = 128;
    static constexpr size_t kMaximumListEntries = 8'192;

    using EpochReader = std::function<std::optional<uint64_t>()>;
    // Throws Failure (or whatever it throws) when the list cannot be read.
    using InventoryReader = std::function<std::vector<OwnerWindow>()>;
    using MembersReader = std::function<std::optional<std::vector<uint64_t>>(uint32_t)>;

    // Reads epoch, inventory, members of every expected window, epoch,
    // inventory, members again, epoch, inventory; the first failing step
    // decides the error, and the inventory's errors pass through.
    static Result read(int32_t pid, uint64_t birth, const std::vector<CanvasVisibleGeometry>& expected, const EpochReader& epoch,
                       const InventoryReader& inventory, const MembersReader& members);
};

}  // namespace vantoro
