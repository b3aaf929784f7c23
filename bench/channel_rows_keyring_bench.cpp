// Reading channel rows as the tree, the channel list and the counts read them, with a keyring that never
// answers on the session bus (a Secret Service of the benchmark's own on a private bus): the reads must
// ask the keyring nothing. Reported: the rows read, the time, and the questions put to the keyring; then,
// for comparison, the same rows with each password unprotected as a transfer does (the key is asked for
// once, kept, and the keyring's silence costs its deadline once).
//
// Usage: channel_rows_keyring_bench [--channels=N]
#include "bench/bench_support.h"

#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "platform/secret_service_key.h"
#include "platform/secret_store.h"
#include "tests/support/silent_keyring.h"
#include "tests/support/temp_home.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

int main(int argc, char **argv)
{
    int channels = 10000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--channels=", 11) == 0)
            channels = std::atoi(argv[i] + 11);

    zandrel::test::TempHome home;
    const std::string path = (home.home() / "zandrel.db").string();
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        Zdb db(path);
        db.recreate();
        ZdbTransaction transaction(db);
        for (int i = 0; i < channels; ++i)
            db.add_new_channel("Channel " + std::to_string(i),
                               "http://reader:pw" + std::to_string(i) + "@127.0.0.1:9/" + std::to_string(i));
        transaction.commit();
    }

    zandrel::test::SilentKeyring keyring(ZANDREL_SILENT_SECRET_SERVICE);
    if (!keyring.ok()) {
        std::fprintf(stderr, "no silent keyring (dbus-daemon missing?)\n");
        return 1;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring.busAddress().c_str(), 1);
    zandrel::platform::forgetKeptKey();

    Zdb db(path);
    db.open();
    channel_ids_t ids;
    db.get_all_channels(ids);
    std::uint64_t asked = zandrel::platform::keyringQuestionCount();
    auto start = bench::Clock::now();
    std::size_t withPassword = 0;
    for (channel_id_t cid : ids) {
        ZdbChannel channel;
        db.get_channel_without_raw(cid, channel);
        withPassword += channel.get_stored_password().empty() ? 0 : 1;
    }
    std::map<channel_id_t, int> counts;
    db.get_channel_counts(counts);
    const double readMs = bench::msSince(start);
    const std::uint64_t readQuestions = zandrel::platform::keyringQuestionCount() - asked;
    std::printf("rows read for display: %zu (%zu with a password) in %.1f ms, keyring questions: %llu\n",
                ids.size(), withPassword, readMs, static_cast<unsigned long long>(readQuestions));

    asked = zandrel::platform::keyringQuestionCount();
    start = bench::Clock::now();
    std::size_t readable = 0;
    for (channel_id_t cid : ids) {
        ZdbChannel channel;
        db.get_channel_without_raw(cid, channel);
        readable += channel.get_password().empty() ? 0 : 1;
    }
    std::printf("rows with the password unprotected: %zu readable in %.1f ms, keyring questions: %llu\n",
                readable, bench::msSince(start),
                static_cast<unsigned long long>(zandrel::platform::keyringQuestionCount() - asked));
    return readQuestions == 0 ? 0 : 1;
}
