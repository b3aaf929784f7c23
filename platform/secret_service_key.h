#pragma once
// The key that protects stored secrets (secret_store.h), kept in the desktop's Secret Service (the
// keyring: GNOME Keyring, KWallet and others) through libsecret. There it is locked and unlocked with the
// user's session, where a key file can be read by any process of the user. Without a session bus
// (a headless session) libsecret is not asked at all, so that no bus is started for it.
//
// Every call asks the service asynchronously on a main context of the calling thread's own and gives up
// after its deadline (a GCancellable cancels the request): a keyring that waits for an unlock, an "allow
// access?" prompt or never answers at all holds the caller no longer than that.

#include <chrono>
#include <cstdint>
#include <string>

namespace zandrel::platform {

enum class KeyringAnswer {
    Found,       // the keyring holds the key (given back as text)
    Missing,     // a Secret Service answered and holds no key
    Unavailable, // no session bus, no Secret Service on it, or it refused (a locked keyring)
    TimedOut,    // the service did not answer before the deadline
};

// How long one question to the keyring may take.
inline constexpr std::chrono::milliseconds kKeyringDeadline{3000};

// Looks the key up; `encodedKey` receives it as text (Base64) when Found.
KeyringAnswer lookupKeyringKey(std::string &encodedKey,
                               std::chrono::milliseconds deadline = kKeyringDeadline);

// Stores the key (Base64 text) in the default collection; false when the service refused or did not
// answer in time.
bool storeKeyringKey(const std::string &encodedKey, std::chrono::milliseconds deadline = kKeyringDeadline);

// Removes the key from the keyring (tests start from a keyring without it); false when none was removed.
bool clearKeyringKey(std::chrono::milliseconds deadline = kKeyringDeadline);

// How many questions this process has put to the keyring (asked with a session bus), for measurements.
std::uint64_t keyringQuestionCount();

} // namespace zandrel::platform
