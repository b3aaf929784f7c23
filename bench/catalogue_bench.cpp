// Reading the updater's remote catalogue: the signature check over its bytes, the one parse into memory,
// and the packages with their files, for a catalogue of 1,000 files and one of 40,000 files (about the
// 1 MiB the updater accepts). Each benchmark prints the time of one whole read and the catalogue's size;
// x_scan is that time divided by the time of one plain scan of the same bytes for line breaks, measured in
// the same run.
#include <chrono>
#include <sodium.h>
#include <string>

#include <benchmark/benchmark.h>

#include "updater/catalogue_ini.h"
#include "updater/package_list.h"

namespace {

constexpr int kFilesPerPackage = 1000;

// A catalogue as a publisher writes it: packages of 1,000 files each, every file with a folder, a packed
// remote name and a size.
std::string makeCatalogue(int files)
{
    const int packages = (files + kFilesPerPackage - 1) / kFilesPerPackage;
    std::string text = "[Root]\r\nVersion=1\r\nNumPackages=" + std::to_string(packages) + "\r\n";
    for (int p = 1; p <= packages; ++p)
        text += "Package" + std::to_string(p) + "=Pkg" + std::to_string(p) + "\r\n";
    for (int p = 1; p <= packages; ++p) {
        const int count = std::min(kFilesPerPackage, files - (p - 1) * kFilesPerPackage);
        text += "\r\n[Pkg" + std::to_string(p) + "]\r\nTitle=Package " + std::to_string(p) +
                "\r\nVersion=2.0.0." + std::to_string(p) + "\r\nNumFiles=" + std::to_string(count) + "\r\n";
        for (int k = 1; k <= count; ++k)
            text += "File" + std::to_string(k) + "=d" + std::to_string(p) + "/f" + std::to_string(k) + ".dat,f" +
                    std::to_string(k) + ".da_,4096\r\n";
    }
    return text;
}

double secondsPerScan(const std::string &text)
{
    constexpr int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::size_t lines = 0;
        for (char c : text)
            lines += c == '\n';
        benchmark::DoNotOptimize(lines);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void readCatalogue(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string catalogue = makeCatalogue(files);

    if (sodium_init() < 0)
        state.SkipWithError("sodium_init");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(catalogue.data()),
                         catalogue.size(), secretKey);
    char encoded[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encoded, sizeof encoded, signature, sizeof signature, sodium_base64_VARIANT_ORIGINAL);
    char encodedKey[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encodedKey, sizeof encodedKey, publicKey, sizeof publicKey, sodium_base64_VARIANT_ORIGINAL);
    const auto key = updater::PublisherKey::fromBase64(encodedKey);

    const double scan = secondsPerScan(catalogue);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!key || !key->verify(catalogue, encoded)) {
            state.SkipWithError("the signature does not check out");
            break;
        }
        updater::PackageList list;
        list.loadRemote(updater::CatalogueDocument::fromBytes(catalogue), "bench");
        benchmark::DoNotOptimize(list.remotePackages().size());
    }
    const double perRead = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.counters["files"] = files;
    state.counters["KiB"] = static_cast<double>(catalogue.size()) / 1024.0;
    state.counters["x_scan"] = scan > 0 ? perRead / scan : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(catalogue.size()));
}

BENCHMARK(readCatalogue)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
