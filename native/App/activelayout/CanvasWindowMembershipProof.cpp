#include "native/App/activelayout/CanvasWindowMembershipProof.h"

#include <algorithm>

namespace vantoro {

namespace {

using Failure = CanvasWindowMembershipProof::Failure;
using OwnerWindow = CanvasWindowMembershipProof::OwnerWindow;
using Mapping = std::map<uint32_t, std::set<uint64_t>>;

[[noreturn]] void fail(Failure::Case value) { throw Failure(value); }

template <typename Numbers>
bool distinct(const Numbers& numbers) {
    std::set<uint32_t> seen;
    return std::all_of(numbers.begin(), numbers.end(), [&](uint32_t number) { return seen.insert(number).second; });
}

std::vector<uint32_t> expectedNumbers(const std::vector<CanvasVisibleGeometry>& expected) {
    std::vector<uint32_t> numbers;
    for (const auto& entry : expected) numbers.push_back(entry.window);
    return numbers;
}

std::vector<uint32_t> ownerNumbers(const std::vector<OwnerWindow>& inventory) {
    std::vector<uint32_t> numbers;
    for (const auto& entry : inventory) numbers.push_back(entry.id);
    return numbers;
}

void requireUsableInventory(const std::vector<OwnerWindow>& inventory, int32_t pid) {
    if (inventory.size() > CanvasWindowMembershipProof::kMaximumWindows || !distinct(ownerNumbers(inventory))) {
        fail(Failure::Case::unavailable);
    }
    for (const auto& entry : inventory) {
        if (entry.id == 0 || entry.pid != pid || !CanvasCoordinates::acceptableOrigin(entry.frame)) {
            fail(Failure::Case::unavailable);
        }
    }
}

void requireExpectedPresent(const std::vector<CanvasVisibleGeometry>& expected, const std::vector<OwnerWindow>& inventory) {
    for (const auto& entry : expected) {
        const bool present = std::any_of(inventory.begin(), inventory.end(), [&](const OwnerWindow& owner) {
            return owner.id == entry.window && owner.layer == entry.layer && CanvasCoordinates::sameRect(owner.frame, entry.cg);
        });
        if (!present) fail(Failure::Case::changed);
    }
}

Mapping mapping(const std::vector<CanvasVisibleGeometry>& expected, const CanvasWindowMembershipProof::MembersReader& members) {
    Mapping result;
    for (const auto& entry : expected) {
        const auto spaces = members(entry.window);
        if (!spaces || spaces->size() > CanvasWindowMembershipProof::kMaximumSpaces) fail(Failure::Case::unavailable);
        const std::set<uint64_t> set(spaces->begin(), spaces->end());
        if (set.size() != spaces->size() || set.count(0)) fail(Failure::Case::unavailable);
        result[entry.window] = set;
    }
    return result;
}

void requireEpoch(const CanvasWindowMembershipProof::EpochReader& epoch, uint64_t birth) {
    if (epoch() != std::optional<uint64_t>(birth)) fail(Failure::Case::changed);
}

void requireSame(bool same) {
    if (!same) fail(Failure::Case::changed);
}

}  // namespace

const char* CanvasWindowMembershipProof::Failure::name(Case value) { return value == Case::changed ? "changed" : "unavailable"; }

CanvasWindowMembershipProof::Result CanvasWindowMembershipProof::read(int32_t pid, uint64_t birth,
                                                                      const std::vector<CanvasVisibleGeometry>& expected,
                                                                      const EpochReader& epoch, const InventoryReader& inventory,
                                                                      const MembersReader& members) {
    if (pid <= 0 || birth == 0) fail(Failure::Case::changed);
    requireEpoch(epoch, birth);
    if (expected.size() > kMaximumWindows || !distinct(expectedNumbers(expected))) fail(Failure::Case::changed);
    const auto first = inventory();
    requireUsableInventory(first, pid);
    requireExpectedPresent(expected, first);
    const auto spaces = mapping(expected, members);
    requireEpoch(epoch, birth);
    requireSame(inventory() == first);
    requireSame(mapping(expected, members) == spaces);
    requireEpoch(epoch, birth);
    requireSame(inventory() == first);
    auto numbers = ownerNumbers(first);
    std::sort(numbers.begin(), numbers.end());
    return Result{std::move(numbers), spaces};
}

}  // namespace vantoro
