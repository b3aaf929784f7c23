#pragma once
// Per-user protection of stored secrets (channel passwords, the proxy address): the stand-in for the
// platform's per-user data protection.
//
// A secret is encrypted and authenticated with a key of the user's own (libsodium secretbox: XSalsa20 and
// Poly1305) and stored as printable text: kProtectedSecretPrefix followed by base64 of the nonce and the
// ciphertext. The key is 32 random bytes kept in the desktop's Secret Service (the keyring) when one runs
// on the session bus (secret_service_key.h); otherwise, and as the fallback, in $XDG_CONFIG_HOME/Zandrel/key,
// made on first use with mode 0600 in a folder of mode 0700, never in the data folder: a copy of the data
// folder alone reveals no secret. A key file found when a Secret Service runs is moved into it once, so
// the values it protected stay readable; a value protected by a key file made later (in a session with no
// keyring) is still read. Values without the prefix are plain text stored by earlier releases and are read as
// they are. All calls are thread-safe.
//
// The keyring is asked once per process (startKeyLookup asks off the window's thread at start-up) and its
// answer kept; each question has a deadline (secret_service_key.h). A keyring that does not answer in
// time is not asked again: values protected by its key read as nothing, new values are protected by the
// key file. So no call here waits on the keyring longer than that deadline, and only the first one at all.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zandrel::platform {

inline constexpr std::string_view kProtectedSecretPrefix = "zsec1:";

// The key could not be made or read; what() names the key file and the reason.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The protected form of the text; an empty text stays empty. Creates the key on first use. Throws
// SecretStoreError when the key cannot be made or read (never falls back to the plain text).
std::string protectSecret(std::string_view plain);

// The plain text of a stored value: a protected value decrypted, any other value as it is (an empty one
// too). Nothing when a protected value cannot be decrypted (another user's key, a lost key, a changed or
// cut value): never garbage.
std::optional<std::string> unprotectSecret(std::string_view stored);

// True when the value has the protected form's prefix.
bool isProtectedSecret(std::string_view stored);

// Asks the keyring for the key on a thread of its own and keeps the answer. When the keyring does not
// answer before the deadline, onUnanswered is called once, on that thread (or on the thread of whichever
// call asked first), with the key's lock held: it should only pass the news on.
void startKeyLookup(std::function<void()> onUnanswered = {});

// True when the keyring was asked and did not answer in time.
bool keyringUnanswered();

// Drops the kept key and answer: the next use asks the keyring again (tests that change the keyring).
void forgetKeptKey();

} // namespace zandrel::platform
