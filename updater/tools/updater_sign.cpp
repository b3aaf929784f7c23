// updater-sign: the publisher's signing tool for update packages.
//
//   updater-sign keygen KEYFILE         makes a new key pair; writes the secret key to KEYFILE (mode 0600,
//                                       never overwritten) and prints the line for "updater.ini":
//                                       PublisherKey=<public key>
//   updater-sign sign KEYFILE FILE...   prints the signature of each file as it is uploaded, one line
//                                       "<signature>  <file>" each, for the FileSignature<N> keys of
//                                       the remote catalogue
//   updater-sign sign-catalogue KEYFILE CATALOGUE
//                                       signs the remote catalogue ("updatersrc.ini") exactly as it
//                                       will be uploaded and writes the signature beside it as
//                                       CATALOGUE.sig, to be published at the catalogue's address +
//                                       ".sig"; the catalogue must not change afterwards
#include "updater/file_utils.h"
#include "updater/package_signature.h"

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

int usage()
{
    std::fputs("usage: updater-sign keygen KEYFILE\n"
               "       updater-sign sign KEYFILE FILE...\n"
               "       updater-sign sign-catalogue KEYFILE CATALOGUE\n",
               stderr);
    return 2;
}

// The secret key of a key file made by keygen, without its line break.
std::optional<std::string> readSecretKey(const char *keyFile)
{
    auto key = updater::readWholeFile(keyFile, 4096);
    if (!key) {
        std::fprintf(stderr, "%s: cannot read the key file\n", keyFile);
        return std::nullopt;
    }
    while (!key->empty() && (key->back() == '\n' || key->back() == '\r'))
        key->pop_back();
    return key;
}

int keygen(const char *keyFile)
{
    const updater::SigningKeyPair pair = updater::generateSigningKeyPair();
    const int fd = ::open(keyFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(keyFile);
        return 1;
    }
    const std::string text = pair.secretKeyBase64 + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        std::perror(keyFile);
        ::unlink(keyFile);
        return 1;
    }
    std::printf("PublisherKey=%s\n", pair.publicKeyBase64.c_str());
    return 0;
}

int sign(const char *keyFile, char **files, int count)
{
    const auto key = readSecretKey(keyFile);
    if (!key)
        return 1;
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const auto bytes = updater::readWholeFile(files[i]);
        if (!bytes) {
            std::fprintf(stderr, "%s: cannot read the file\n", files[i]);
            status = 1;
            continue;
        }
        const auto signature = updater::signBytes(*bytes, *key);
        if (!signature) {
            std::fprintf(stderr, "%s: not a secret key made by \"updater-sign keygen\"\n", keyFile);
            return 1;
        }
        std::printf("%s  %s\n", signature->c_str(), files[i]);
    }
    return status;
}

int signCatalogue(const char *keyFile, const char *catalogue)
{
    const auto key = readSecretKey(keyFile);
    if (!key)
        return 1;
    const auto bytes = updater::readWholeFile(catalogue);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot read the catalogue\n", catalogue);
        return 1;
    }
    const auto signature = updater::signBytes(*bytes, *key);
    if (!signature) {
        std::fprintf(stderr, "%s: not a secret key made by \"updater-sign keygen\"\n", keyFile);
        return 1;
    }
    const std::string signatureFile = std::string(catalogue) + ".sig";
    if (!updater::replaceFileAtomically(signatureFile, *signature + "\n", 0644)) {
        std::fprintf(stderr, "%s: cannot write the signature\n", signatureFile.c_str());
        return 1;
    }
    std::printf("%s\n", signatureFile.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3)
        return keygen(argv[2]);
    if (command == "sign" && argc >= 4)
        return sign(argv[2], argv + 3, argc - 3);
    if (command == "sign-catalogue" && argc == 4)
        return signCatalogue(argv[2], argv[3]);
    return usage();
}
