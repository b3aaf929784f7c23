/*
 * Ed25519 signing and checking through libsodium, with keys and signatures carried as standard
 * Base64 text. Every decode goes through decodeBase64, which accepts text only when all of it is
 * consumed and it yields exactly the size asked for, so a key, signature or secret key of the
 * wrong length is refused rather than cut short. The functions that use libsodium's signing
 * primitives call initSodium first, and raw secret-key bytes are wiped once used.
 */
#include "updater/package_signature.h"

#include <algorithm>
#include <sodium.h>
#include <stdexcept>
#include <vector>

namespace updater {
namespace {

void initSodium()
{
    // Thread-safe and idempotent; fails only when the system cannot provide random numbers.
    if (sodium_init() < 0)
        throw std::runtime_error("Cannot initialise libsodium");
}

std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text, std::size_t expectedSize)
{
    // One spare byte: text that decodes to more than expectedSize still decodes and is then
    // refused by the size check, e.g. 33 bytes offered as a 32-byte key.
    std::vector<unsigned char> bytes(expectedSize + 1);
    std::size_t size = 0;
    const char *end = nullptr;
    // end must reach the end of the text, so trailing characters that are neither Base64 nor the
    // ignored blanks make the decode fail.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || size != expectedSize)
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::string encodeBase64(const unsigned char *bytes, std::size_t size)
{
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a terminating NUL; cutting at it leaves only the Base64
    // characters.
    text.resize(text.find('\0'));
    return text;
}

} // namespace

std::optional<PublisherKey> PublisherKey::fromBase64(std::string_view text)
{
    auto bytes = decodeBase64(text, crypto_sign_PUBLICKEYBYTES);
    if (!bytes)
        return std::nullopt;
    PublisherKey key;
    std::copy(bytes->begin(), bytes->end(), key.key_.begin());
    return key;
}

bool PublisherKey::verify(std::string_view bytes, std::string_view signatureBase64) const
{
    initSodium();
    auto signature = decodeBase64(signatureBase64, crypto_sign_BYTES);
    return signature && crypto_sign_verify_detached(signature->data(),
                                                    reinterpret_cast<const unsigned char *>(bytes.data()),
                                                    bytes.size(), key_.data()) == 0;
}

bool isWellFormedSignature(std::string_view signatureBase64)
{
    return decodeBase64(signatureBase64, crypto_sign_BYTES).has_value();
}

SigningKeyPair generateSigningKeyPair()
{
    initSodium();
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    SigningKeyPair pair{encodeBase64(publicKey, sizeof publicKey), encodeBase64(secretKey, sizeof secretKey)};
    sodium_memzero(secretKey, sizeof secretKey);
    return pair;
}

std::optional<std::string> signBytes(std::string_view bytes, std::string_view secretKeyBase64)
{
    initSodium();
    auto secretKey = decodeBase64(secretKeyBase64, crypto_sign_SECRETKEYBYTES);
    if (!secretKey)
        return std::nullopt;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(bytes.data()),
                         bytes.size(), secretKey->data());
    // The decoded secret key is wiped before the signature is returned.
    sodium_memzero(secretKey->data(), secretKey->size());
    return encodeBase64(signature, sizeof signature);
}

} // namespace updater
