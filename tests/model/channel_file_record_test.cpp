/*
 * Tests load_from_file, which fills a ZdbChannel from a channel file on disk. Each test writes its
 * files into a TempDir, loads them into a record and compares fields. startingRecord gives a
 * record with values of its own, so a test can tell which fields a load overwrites and which it
 * leaves alone. fullDefinition wraps the root attributes under test in a small definition with a
 * start rule and a headline rule.
 */
#include "model/channel_file_record.h"

#include "model/channel_file.h"
#include "model/db/zdb_channel.h"
#include "tests/model/zip_builder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <limits>
#include <string>

using zandrel::test::TempDir;
using zandrel::test::writeFile;
using zandrel::test::writeZip;

namespace {

std::string fullDefinition(const std::string &rootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<parsedef " + rootAttributes +
           "><rules><start><table/></start><headline><td/></headline></rules></parsedef>\n";
}

// A record with values of its own, to see which fields a load changes.
ZdbChannel startingRecord()
{
    ZdbChannel channel("Before", "description stays", "http://before.test/", "http://site.test/");
    channel.set_interval(3600);
    channel.set_login("me");
    return channel;
}

} // namespace

TEST(ChannelFileRecord, DefinitionFillsAScrapedChannel)
{
    TempDir dir;
    const std::string text = fullDefinition(
        "url=\"http://127.0.0.1/news.html\" name=\"Site News\" charset=\"windows-1251\" history=\"7\"");
    writeFile(dir / "news.qelx", text);
    ZdbChannel channel = startingRecord();
    load_from_file(channel, (dir / "news.qelx").string());

    // The type becomes Qel, and the whole file text is kept as the data, byte for byte.
    EXPECT_EQ(static_cast<int>(ChannelType::Qel), channel.get_type());
    EXPECT_EQ(text, channel.get_data());
    EXPECT_EQ("http://127.0.0.1/news.html", channel.get_url());
    EXPECT_EQ("Site News", channel.get_name());
    EXPECT_EQ("windows-1251", channel.get_charset());
    // history counts days: 7 becomes 7 * 86400 = 604800 seconds of keep time.
    EXPECT_EQ(7 * 86400, channel.get_keep());
    EXPECT_FALSE(channel.has_logo());
    // Fields the file does not speak of keep their values.
    EXPECT_EQ("description stays", channel.get_descr());
    EXPECT_EQ("http://site.test/", channel.get_site_url());
    EXPECT_EQ(3600, channel.get_interval());
    EXPECT_EQ("me", channel.get_login());
}

TEST(ChannelFileRecord, HistoryBecomesAKeepTimeThatNeverOverflowsOrPurgesAtOnce)
{
    struct Case {
        const char *history; // the attribute, or null for none
        std::int64_t keep;
    };
    // A missing, zero, negative or unparsable history falls back to 30 days. Large values are
    // capped at 36500 days, so both 100000 and a number too wide for any integer give 36500 *
    // 86400 seconds.
    const Case cases[] = {
        {nullptr, 30 * 86400},
        {"7", 7 * 86400},
        {"0", 30 * 86400},
        {"-5", 30 * 86400},
        {"not a number", 30 * 86400},
        {"100000", 36500LL * 86400},
        {"99999999999999999999", 36500LL * 86400},
        {"-99999999999999999999", 30 * 86400},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.history ? c.history : "(none)");
        std::string attributes = "url=\"http://127.0.0.1/\"";
        if (c.history)
            attributes += std::string(" history=\"") + c.history + "\"";
        // Each round rewrites the same file, so every case reads only its own attributes.
        writeFile(dir / "c.qelx", fullDefinition(attributes));
        // A fresh record each round, so a keep value cannot carry over from the last case.
        ZdbChannel channel;
        load_from_file(channel, (dir / "c.qelx").string());
        EXPECT_EQ(c.keep, channel.get_keep());
    }
}

TEST(ChannelFileRecord, LogoFromTheArchiveOrBesideTheFileAndAMissingOneIsNoFailure)
{
    TempDir dir;
    const std::string logo = "BM-logo-bytes";
    const std::string withLogo = fullDefinition("url=\"http://127.0.0.1/\" logo=\"logo.bmp\"");

    // In the archive form, the logo comes from the member named by the logo attribute.
    writeZip(dir / "packed.qel", {{"channel.xml", withLogo}, {"logo.bmp", logo}});
    ZdbChannel packed;
    load_from_file(packed, (dir / "packed.qel").string());
    EXPECT_EQ(ZdbBytes(logo.begin(), logo.end()), packed.logo());

    writeFile(dir / "plain.qelx", withLogo);
    ZdbChannel missing;
    // A plain file with no logo.bmp beside it still loads, just without a logo.
    load_from_file(missing, (dir / "plain.qelx").string());
    EXPECT_FALSE(missing.has_logo());

    // Once logo.bmp exists in the same folder, the same definition picks up its bytes as the logo.
    writeFile(dir / "logo.bmp", logo);
    ZdbChannel beside;
    load_from_file(beside, (dir / "plain.qelx").string());
    EXPECT_EQ(ZdbBytes(logo.begin(), logo.end()), beside.logo());
}

TEST(ChannelFileRecord, FailuresLeaveTheRecordAsItWas)
{
    TempDir dir;
    writeFile(dir / "broken.qelx", "<?xml version=\"1.0\"?><parsedef url=\"http://x/\"><rules>");
    writeFile(dir / "notxml.qel", "neither XML nor a zip archive");
    writeFile(dir / "file.qelx", fullDefinition("url=\"file:///etc/passwd\" name=\"Local\""));
    writeFile(dir / "script.qelx", fullDefinition("url=\"javascript:alert(1)\""));
    writeFile(dir / "nourl.qelx", fullDefinition("name=\"No address\""));

    const ZdbChannel before = startingRecord();
    // attempt passes only when load_from_file throws and the record still equals its copy from
    // before. It rethrows so EXPECT_THROW can check the type, and a load that returns normally is
    // reported as a failure.
    auto attempt = [&](const std::string &name) {
        ZdbChannel channel = before;
        try {
            load_from_file(channel, (dir / name).string());
        } catch (...) {
            EXPECT_EQ(before, channel) << name;
            throw;
        }
        ADD_FAILURE() << name << " was taken";
    };
    // Broken XML throws std::logic_error. A file that is neither XML nor an archive, or one that
    // does not exist, throws ChannelFile::Exception instead.
    EXPECT_THROW(attempt("broken.qelx"), std::logic_error);
    EXPECT_THROW(attempt("notxml.qel"), ChannelFile::Exception);
    EXPECT_THROW(attempt("missing.qelx"), ChannelFile::Exception);
    // A file: address, a javascript: address or no address at all is refused with
    // ChannelAddressRefused, whose message must name the file and the http/https rule. Any other
    // exception type leaves this loop and fails the test.
    for (const char *name : {"file.qelx", "script.qelx", "nourl.qelx"}) {
        try {
            attempt(name);
        } catch (const ChannelAddressRefused &e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("only http and https")) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(name)) << e.what();
        }
    }
}
