#include "platform/secret_store.h"

#include "platform/secret_service_key.h"
#include "platform/xdg_paths.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zandrel::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;
using Key = std::array<unsigned char, kKeySize>;

// Wipes the key from memory when it goes out of scope.
class KeyBuffer {
public:
    KeyBuffer() = default;
    ~KeyBuffer() { sodium_memzero(key_.data(), key_.size()); }
    KeyBuffer(const KeyBuffer &) = delete;
    KeyBuffer &operator=(const KeyBuffer &) = delete;
    unsigned char *data() { return key_.data(); }
    std::size_t size() const { return key_.size(); }

private:
    Key key_{};
};

void initialiseSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw SecretStoreError("Cannot initialise libsodium");
}

// Key creation and reading happen under one lock, so two threads never both make a key.
std::mutex &keyMutex()
{
    static std::mutex *mutex = new std::mutex;
    return *mutex;
}

fs::path keyPath()
{
    try {
        return configFolder() / "key";
    } catch (const fs::filesystem_error &e) {
        throw SecretStoreError(e.what());
    }
}

std::string describe(const char *what, const fs::path &path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Reads exactly the key's size from the file. ENOENT when there is none; EINVAL when its size is wrong.
int readKey(const fs::path &path, KeyBuffer &key)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    std::size_t got = 0;
    int error = 0;
    while (got <= key.size()) {
        unsigned char extra = 0;
        unsigned char *into = got < key.size() ? key.data() + got : &extra;
        std::size_t want = got < key.size() ? key.size() - got : 1;
        ssize_t n = ::read(fd, into, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (error == 0 && got != key.size())
        error = EINVAL;
    return error;
}

// Writes a new random key to a temporary file and links it into place; when another process linked its
// key first, that one wins and is read back.
void createKey(const fs::path &path, KeyBuffer &key)
{
    try {
        ensureConfigFolder();
    } catch (const fs::filesystem_error &e) {
        throw SecretStoreError(e.what());
    }
    std::string temporary = path.string() + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw SecretStoreError(describe("Cannot create the key file", path, errno));
    randombytes_buf(key.data(), key.size());
    bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == (ssize_t)key.size() &&
                   ::fsync(fd) == 0;
    int error = errno;
    written = (::close(fd) == 0) && written;
    if (written && ::link(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        written = false;
    }
    ::unlink(temporary.c_str());
    if (written) {
        int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    if (!written && error == EEXIST) {
        error = readKey(path, key);
        if (error == 0)
            return;
    }
    if (!written)
        throw SecretStoreError(describe("Cannot create the key file", path, error));
}

std::string encodeKey(KeyBuffer &key)
{
    std::string encoded(sodium_base64_ENCODED_LEN(kKeySize, kBase64Variant), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), key.data(), key.size(), kBase64Variant);
    encoded.resize(std::strlen(encoded.c_str()));
    return encoded;
}

bool decodeKey(const std::string &encoded, KeyBuffer &key)
{
    std::size_t size = 0;
    return sodium_base642bin(key.data(), key.size(), encoded.data(), encoded.size(), nullptr, &size, nullptr,
                             kBase64Variant) == 0 &&
           size == key.size();
}

// The keyring's answer as this process got it: asked once (for the session bus and key file it was asked
// with; a test that changes them asks again) and kept, with the key when it gave one. A keyring that did
// not answer in time is not asked again: the key file serves from then on.
struct KeptKey {
    std::string bus;
    fs::path file;
    bool asked = false;
    KeyringAnswer answer = KeyringAnswer::Unavailable;
    bool hasKey = false;
    KeyBuffer key;
    std::function<void()> onUnanswered;
    bool told = false;

    void forget()
    {
        asked = false;
        hasKey = false;
        sodium_memzero(key.data(), key.size());
    }
    void keep(KeyBuffer &from)
    {
        std::memcpy(key.data(), from.data(), key.size());
        hasKey = true;
    }
};

// Never destroyed: a thread still asking at exit finds it in place.
KeptKey &keptKey()
{
    static KeptKey *kept = new KeptKey;
    return *kept;
}

std::string sessionBus()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr ? address : "";
}

// Asks the keyring once for this bus and key file (with keyMutex held). The first answer that did not
// come in time is told to the handler, once per process.
void askKeyringOnce(KeptKey &kept, const fs::path &path)
{
    std::string bus = sessionBus();
    if (kept.asked && kept.bus == bus && kept.file == path)
        return;
    kept.forget();
    kept.bus = std::move(bus);
    kept.file = path;
    std::string encoded;
    kept.answer = lookupKeyringKey(encoded);
    kept.asked = true;
    KeyBuffer found;
    if (kept.answer == KeyringAnswer::Found && decodeKey(encoded, found))
        kept.keep(found);
    else if (kept.answer == KeyringAnswer::Found)
        kept.answer = KeyringAnswer::Unavailable;
    sodium_memzero(encoded.data(), encoded.size());
    if (kept.answer == KeyringAnswer::TimedOut && !kept.told && kept.onUnanswered) {
        kept.told = true;
        kept.onUnanswered();
    }
}

// Stores a key in the keyring that answered it holds none; kept when stored. A keyring that refuses or
// does not answer is not asked to store again in this process.
bool storeInKeyring(KeptKey &kept, KeyBuffer &key)
{
    std::string text = encodeKey(key);
    const bool stored = storeKeyringKey(text);
    sodium_memzero(text.data(), text.size());
    if (stored)
        kept.keep(key);
    else
        kept.answer = KeyringAnswer::Unavailable;
    return stored;
}

// The key from the keyring when a Secret Service runs, else from the key file. The first time a Secret
// Service runs, a key file's key moves into the keyring (so the values it protected stay readable) and
// the file goes; a new key is made in the keyring. Without a Secret Service, when it refuses to store or
// does not answer in time, the key file serves as before.
void loadKey(KeyBuffer &key, bool create)
{
    fs::path path = keyPath();
    std::lock_guard lock(keyMutex());
    KeptKey &kept = keptKey();
    askKeyringOnce(kept, path);
    if (kept.hasKey) {
        std::memcpy(key.data(), kept.key.data(), key.size());
        return;
    }
    int error = readKey(path, key);
    if (kept.answer == KeyringAnswer::Missing) {
        if (error == 0) {
            if (storeInKeyring(kept, key))
                ::unlink(path.c_str());
            return;
        }
        if (error == ENOENT && create) {
            randombytes_buf(key.data(), key.size());
            if (storeInKeyring(kept, key))
                return;
        }
    }
    if (error == ENOENT && create) {
        createKey(path, key);
        return;
    }
    if (error != 0)
        throw SecretStoreError(describe("Cannot read the key file", path, error));
}

// The key file's key, when there is one beside a key in the keyring: a headless session (no keyring)
// made it and protected values with it.
bool loadFileKey(KeyBuffer &key)
{
    try {
        const fs::path path = keyPath();
        std::lock_guard lock(keyMutex());
        return readKey(path, key) == 0;
    } catch (const SecretStoreError &) {
        return false;
    }
}

} // namespace

bool isProtectedSecret(std::string_view stored)
{
    return stored.starts_with(kProtectedSecretPrefix);
}

std::string protectSecret(std::string_view plain)
{
    if (plain.empty())
        return {};
    initialiseSodium();
    KeyBuffer key;
    loadKey(key, true);

    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char *nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.data()), plain.size(), nonce,
                          key.data());

    std::string encoded(sodium_base64_ENCODED_LEN(box.size(), kBase64Variant), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), box.data(), box.size(), kBase64Variant);
    encoded.resize(std::strlen(encoded.c_str()));
    return std::string(kProtectedSecretPrefix) + encoded;
}

std::optional<std::string> unprotectSecret(std::string_view stored)
{
    if (!isProtectedSecret(stored))
        return std::string(stored);
    std::string_view encoded = stored.substr(kProtectedSecretPrefix.size());
    try {
        initialiseSodium();
    } catch (const SecretStoreError &) {
        return std::nullopt;
    }

    std::vector<unsigned char> box(encoded.size());
    std::size_t boxSize = 0;
    const char *end = nullptr;
    if (sodium_base642bin(box.data(), box.size(), encoded.data(), encoded.size(), nullptr, &boxSize, &end,
                          kBase64Variant) != 0 ||
        end != encoded.data() + encoded.size())
        return std::nullopt;
    if (boxSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;

    KeyBuffer key;
    try {
        loadKey(key, false);
    } catch (const SecretStoreError &) {
        return std::nullopt;
    }
    std::size_t plainSize = boxSize - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
    std::string plain(plainSize, '\0');
    const unsigned char *nonce = box.data();
    const auto open = [&](KeyBuffer &with) {
        return crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                          box.data() + crypto_secretbox_NONCEBYTES,
                                          boxSize - crypto_secretbox_NONCEBYTES, nonce, with.data()) == 0;
    };
    if (open(key))
        return plain;
    KeyBuffer fileKey;
    if (loadFileKey(fileKey) && open(fileKey))
        return plain;
    return std::nullopt;
}

void startKeyLookup(std::function<void()> onUnanswered)
{
    {
        std::lock_guard lock(keyMutex());
        keptKey().onUnanswered = std::move(onUnanswered);
    }
    // Detached: its question ends by the keyring's deadline, and what it keeps lives for the process.
    std::thread([] {
        try {
            initialiseSodium();
            fs::path path = keyPath();
            std::lock_guard lock(keyMutex());
            askKeyringOnce(keptKey(), path);
        } catch (const SecretStoreError &) {
            // No configuration folder: the first protection says so.
        }
    }).detach();
}

bool keyringUnanswered()
{
    std::lock_guard lock(keyMutex());
    return keptKey().asked && keptKey().answer == KeyringAnswer::TimedOut;
}

void forgetKeptKey()
{
    std::lock_guard lock(keyMutex());
    keptKey().forget();
}

} // namespace zandrel::platform
