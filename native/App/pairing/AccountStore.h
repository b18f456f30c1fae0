#pragma once

#include <optional>

#include "native/App/pairing/AccountBinding.h"
#include "native/App/pairing/KeychainRemoval.h"
#include "platform/files/Keychain.h"

namespace vantoro::AccountStore {

// The keychain item of the account binding.
inline const platform::Keychain::Item item{"com.vantoro.brasko.account.v1", "account"};

// The saved binding, or nothing when there is no item, it cannot be read now
// or its data is no binding. Never throws and never shows a message.
std::optional<AccountBinding> load(bool allowAuthenticationUI);
// Stores the binding, creating or updating the item. Throws the JSON
// writer's error, MacError::message("Could not save the Google sign-in in
// Keychain.") when a new item cannot be added, or MacError::message("Keychain
// update failed.") when the existing one cannot be updated.
void save(const AccountBinding& binding);
// Deletes the saved binding; an absent one counts as removed.
KeychainRemoval remove();

}  // namespace vantoro::AccountStore
