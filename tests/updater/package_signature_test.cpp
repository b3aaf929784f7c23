/*
 * Tests PublisherKey, which reads a Base64 public key and checks Base64 signatures of byte
 * strings, together with the publisher-side helpers generateSigningKeyPair, signBytes and
 * isWellFormedSignature. Two TestSigner objects provide a matching key and a foreign key.
 */
#include "tests/updater/updater_test_support.h"
#include "updater/package_signature.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

TEST(PackageSignature, AcceptsOnlyTheSignatureOfTheseBytesByThisKey)
{
    const test::TestSigner publisher;
    const test::TestSigner stranger;
    const auto key = PublisherKey::fromBase64(publisher.publicKey());
    ASSERT_TRUE(key);
    const std::string bytes = "SZDD package bytes";
    std::string flipped = bytes;
    // Flipping the low bit of one byte changes the data by a single bit.
    flipped[3] ^= 1;
    std::string wrapped = publisher.sign(bytes);
    // A CRLF and a space are inserted into the Base64 text at offset 40.
    wrapped.insert(40, "\r\n ");

    EXPECT_TRUE(key->verify(bytes, publisher.sign(bytes)));
    EXPECT_TRUE(key->verify(bytes, wrapped)) << "line breaks and blanks in the Base64 text are ignored";
    EXPECT_FALSE(key->verify(flipped, publisher.sign(bytes)));
    EXPECT_FALSE(key->verify(bytes + "x", publisher.sign(bytes)));
    EXPECT_FALSE(key->verify(bytes, stranger.sign(bytes)));
    EXPECT_FALSE(key->verify(bytes, ""));
    EXPECT_FALSE(key->verify(bytes, "not base64 at all!"));
    // Dropping four Base64 characters, or appending four, changes the decoded length by three
    // bytes, so both fail.
    EXPECT_FALSE(key->verify(bytes, publisher.sign(bytes).substr(4)));
    EXPECT_FALSE(key->verify(bytes, publisher.sign(bytes) + "AAAA"));
}

TEST(PackageSignature, ReadsOnlyWellFormedKeys)
{
    const test::TestSigner publisher;
    EXPECT_TRUE(PublisherKey::fromBase64(publisher.publicKey()));
    EXPECT_FALSE(PublisherKey::fromBase64(""));
    EXPECT_FALSE(PublisherKey::fromBase64(publisher.publicKey().substr(0, 40)));
    EXPECT_FALSE(PublisherKey::fromBase64(publisher.sign("x"))) << "64 bytes are not a public key";
    EXPECT_FALSE(PublisherKey::fromBase64(publisher.publicKey() + "garbage"));
}

TEST(PackageSignature, KeysAndSignaturesOfThePublishersSideMatch)
{
    const SigningKeyPair pair = generateSigningKeyPair();
    const auto key = PublisherKey::fromBase64(pair.publicKeyBase64);
    ASSERT_TRUE(key);
    const auto signature = signBytes("file bytes", pair.secretKeyBase64);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(isWellFormedSignature(*signature));
    EXPECT_TRUE(key->verify("file bytes", *signature));
    EXPECT_FALSE(signBytes("file bytes", pair.publicKeyBase64)) << "a public key cannot sign";
    // Two generated pairs differ, so the keys are not fixed values.
    EXPECT_NE(generateSigningKeyPair().publicKeyBase64, pair.publicKeyBase64);
}

} // namespace
} // namespace updater
