#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The publisher's Ed25519 public key. Every package file carries a detached signature of its downloaded
// bytes (Base64, in the remote catalogue); a file is installed only when its signature checks out
// against this key, which the local catalogue holds.
class PublisherKey {
public:
    // Nothing unless the text is standard Base64 of exactly 32 bytes (blanks and line breaks ignored).
    static std::optional<PublisherKey> fromBase64(std::string_view text);

    // True when signatureBase64 is a valid signature of bytes by this key.
    bool verify(std::string_view bytes, std::string_view signatureBase64) const;

private:
    std::array<unsigned char, 32> key_{};
};

// True when the text is standard Base64 of a 64-byte signature; says nothing about whose it is.
bool isWellFormedSignature(std::string_view signatureBase64);

// The publisher's side, used by the signing tool.
struct SigningKeyPair {
    std::string publicKeyBase64;
    std::string secretKeyBase64;
};
SigningKeyPair generateSigningKeyPair();
// The Base64 detached signature of bytes, or nothing when the secret key is not Base64 of 64 bytes.
std::optional<std::string> signBytes(std::string_view bytes, std::string_view secretKeyBase64);

} // namespace updater
