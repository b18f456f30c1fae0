#pragma once

namespace vantoro {

// The outcome of deleting a keychain item: an item that was already absent
// counts as removed; anything else the keychain refused is a failure, and
// the item may come back at the next launch.
enum class KeychainRemoval { removed, failed };

}  // namespace vantoro
