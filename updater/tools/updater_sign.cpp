// updater-sign: the publisher's signing tool for update packages.
//
//   updater-sign keygen KEYFILE         makes a new key pair; writes the secret key to KEYFILE (mode 0600,
//                                       never overwritten) and prints the line for "updater.ini":
//                                       PublisherKey=<public key>
//   updater-sign pack FILE...           packs each file in the form the updater expands (SZDD) and
//                                       writes it beside the file under the name the catalogue gives
//                                       as its remote name (readme.txt: readme.tx_); prints one line
//                                       "<packed file>  <size>" each, for the File<N> keys
//   updater-sign sign KEYFILE FILE...   prints the signature of each file as it is uploaded (the packed
//                                       one), one line "<signature>  <file>" each, for the
//                                       FileSignature<N> keys of the remote catalogue
//   updater-sign sign-catalogue KEYFILE CATALOGUE
//                                       signs the remote catalogue ("updatersrc.ini") exactly as it
//                                       will be uploaded and writes the signature beside it as
//                                       CATALOGUE.sig, to be published at the catalogue's address +
//                                       ".sig"; the catalogue must not change afterwards. A catalogue
//                                       that the updater would refuse, or that names a file it could
//                                       not install (not packed, no signature, a name that leaves its
//                                       folder), is not signed.
#include "updater/catalogue_ini.h"
#include "updater/package_list.h"
#include "updater/package_signature.h"
#include "updater/szdd_decoder.h"
#include "updater/szdd_encoder.h"

#include "foundation/file_utils.h"
#include "platform/private_profile.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: updater-sign keygen KEYFILE\n"
               "       updater-sign pack FILE...\n"
               "       updater-sign sign KEYFILE FILE...\n"
               "       updater-sign sign-catalogue KEYFILE CATALOGUE\n",
               stderr);
    return 2;
}

// The secret key of a key file made by keygen, without its line break.
std::optional<std::string> readSecretKey(const char *keyFile)
{
    auto key = readWholeFile(keyFile, 4096);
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
        const auto bytes = readWholeFile(files[i]);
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

int pack(char **files, int count)
{
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path file(files[i]);
        const std::string name = file.filename().string();
        const auto bytes = name.empty() ? std::nullopt : readWholeFile(file);
        const std::string packedName = updater::packedName(name);
        const auto packed = bytes ? updater::szddPack(*bytes, name.back()) : std::nullopt;
        if (!packed) {
            std::fprintf(stderr, "%s: cannot read or pack the file\n", files[i]);
            status = 1;
            continue;
        }
        // Checked the way the updater reads it back before anything is written.
        const auto expanded = updater::SzddDecoder::expand(*packed);
        const std::filesystem::path target = file.parent_path() / packedName;
        if (!expanded || *expanded != *bytes || !replaceFileAtomically(target, *packed, 0644)) {
            std::fprintf(stderr, "%s: cannot write the packed file\n", target.c_str());
            status = 1;
            continue;
        }
        std::printf("%s  %zu\n", target.c_str(), packed->size());
    }
    return status;
}

// The reasons the updater would not install what the catalogue names; empty when it would.
std::vector<std::string> catalogueProblems(const std::string &bytes, const char *catalogue)
{
    std::vector<std::string> problems;
    updater::PackageList list;
    try {
        list.loadRemote(updater::CatalogueDocument::fromBytes(bytes), catalogue);
    } catch (const updater::Package::Exception &error) {
        problems.push_back(error.text());
        return problems;
    }
    for (const auto &[section, package] : list.remotePackages()) {
        for (const auto &file : package.files) {
            if (const auto problem = updater::PackageList::publishedFileProblem(section, file))
                problems.push_back(*problem);
        }
    }
    return problems;
}

int signCatalogue(const char *keyFile, const char *catalogue)
{
    const auto key = readSecretKey(keyFile);
    if (!key)
        return 1;
    const auto bytes = readWholeFile(catalogue);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot read the catalogue\n", catalogue);
        return 1;
    }
    const std::vector<std::string> problems = catalogueProblems(*bytes, catalogue);
    if (!problems.empty()) {
        for (const std::string &problem : problems)
            std::fprintf(stderr, "%s: %s\n", catalogue, problem.c_str());
        std::fprintf(stderr, "%s: not signed: no updater could install it\n", catalogue);
        return 1;
    }
    const auto signature = updater::signBytes(*bytes, *key);
    if (!signature) {
        std::fprintf(stderr, "%s: not a secret key made by \"updater-sign keygen\"\n", keyFile);
        return 1;
    }
    const std::string signatureFile = std::string(catalogue) + ".sig";
    if (!replaceFileAtomically(signatureFile, *signature + "\n", 0644)) {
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
    if (command == "pack" && argc >= 3)
        return pack(argv + 2, argc - 2);
    if (command == "sign" && argc >= 4)
        return sign(argv[2], argv + 3, argc - 3);
    if (command == "sign-catalogue" && argc == 4)
        return signCatalogue(argv[2], argv[3]);
    return usage();
}
