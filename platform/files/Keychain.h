#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantoro::platform {

// The keychain: generic-password items found by service and account, kept by
// the desktop's Secret Service (gnome-keyring, or any other provider) through
// QtKeychain. Nothing is ever written to a plain file: QtKeychain's plain-text
// fallback stays off, so without a Secret Service every call fails.
//
// The Secret Service has no per-item accessibility classes: an item can be
// read while its collection is unlocked (normally from login on, which is
// what "after first unlock" asks) and is never synchronised elsewhere.
//
// Every call is synchronous: QtKeychain's job runs on one long-lived keychain
// thread while the caller is blocked, so nothing of the caller's thread (its
// timers, replies, posted work) runs inside a call. A call may block while
// the desktop asks the user to unlock the keyring.
class Keychain {
public:
    struct Item {
        std::string service;
        std::string account;
    };

    enum class Status {
        success,
        itemNotFound,
        // The item exists but cannot be used now: its collection is locked,
        // access was refused, or a prompt would be needed and none is allowed.
        interactionNotAllowed,
        // Anything else: no Secret Service, a broken reply, a failed write.
        failed,
    };

    struct ReadResult {
        Status status = Status::failed;
        // The item's data when `status` is success. A secret: callers wipe it.
        std::string data;
    };

    // The item's data. Without `allowAuthenticationUI` a locked item is
    // reported as interactionNotAllowed and no unlock prompt is shown; when
    // no Secret Service answers the search that proves it would not prompt,
    // nothing is read and the result is failed.
    static ReadResult read(const Item& item, bool allowAuthenticationUI);
    // Whether the item exists, asked without reading its data and without
    // any prompt: success when it does, itemNotFound when it does not, failed
    // when no Secret Service answers (the data is never read instead).
    static Status find(const Item& item);
    // Replaces the data of the existing item; itemNotFound when there is none.
    static Status update(const Item& item, std::string_view data);
    // Stores a new item with `data`.
    static Status add(const Item& item, std::string_view data);
    enum class SaveResult { saved, updateFailed, addFailed };
    // Updates the item's data, or adds the item when there is none. A failed
    // update leaves the stored item as it was.
    static SaveResult save(const Item& item, std::string_view data);
    // Deletes the item; deleting an absent item is a success.
    static Status remove(const Item& item);

    // Tests only, since the Secret Service cannot be made to refuse one call
    // on demand: every later call of `operation` answers `status` without
    // touching the store; none restores the real calls.
    enum class Operation { write, remove };
    static void injectFaultForTesting(Operation operation, std::optional<Status> status);
};

}  // namespace vantoro::platform
