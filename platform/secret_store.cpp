#include "platform/secret_store.h"

#include "platform/secret_service_key.h"
#include "platform/xdg_paths.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>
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

// The key from the keyring when a Secret Service runs, else from the key file. The first time a Secret
// Service runs, a key file's key moves into the keyring (so the values it protected stay readable) and
// the file goes; a new key is made in the keyring. Without a Secret Service, or when it refuses to
// store, the key file serves as before.
void loadKey(KeyBuffer &key, bool create)
{
    fs::path path = keyPath();
    std::lock_guard lock(keyMutex());
    std::string encoded;
    const KeyringAnswer answer = lookupKeyringKey(encoded);
    const bool fromKeyring = answer == KeyringAnswer::Found && decodeKey(encoded, key);
    sodium_memzero(encoded.data(), encoded.size());
    if (fromKeyring)
        return;
    int error = readKey(path, key);
    if (answer == KeyringAnswer::Missing) {
        if (error == 0) {
            std::string text = encodeKey(key);
            if (storeKeyringKey(text))
                ::unlink(path.c_str());
            sodium_memzero(text.data(), text.size());
            return;
        }
        if (error == ENOENT && create) {
            randombytes_buf(key.data(), key.size());
            std::string text = encodeKey(key);
            const bool stored = storeKeyringKey(text);
            sodium_memzero(text.data(), text.size());
            if (stored)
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

} // namespace zandrel::platform
