#pragma once
// The key that protects stored secrets (secret_store.h), kept in the desktop's Secret Service (the
// keyring: GNOME Keyring, KWallet and others) through libsecret. There it is locked and unlocked with the
// user's session, where a key file can be read by any process of the user. Without a session bus
// (a headless session) libsecret is not asked at all, so that no bus is started for it.

#include <string>

namespace zandrel::platform {

enum class KeyringAnswer {
    Found,       // the keyring holds the key (given back as text)
    Missing,     // a Secret Service answered and holds no key
    Unavailable, // no session bus, no Secret Service on it, or it refused (a locked keyring)
};

// Looks the key up; `encodedKey` receives it as text (Base64) when Found.
KeyringAnswer lookupKeyringKey(std::string &encodedKey);

// Stores the key (Base64 text) in the default collection; false when the service refused.
bool storeKeyringKey(const std::string &encodedKey);

// Removes the key from the keyring (tests start from a keyring without it); false when none was removed.
bool clearKeyringKey();

} // namespace zandrel::platform
