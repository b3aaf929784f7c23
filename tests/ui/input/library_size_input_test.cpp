// The library's size in Preferences, opened from the Edit menu: the database with the commits still in
// its write-ahead log, and Compact, clicked, never makes it read more.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "ui/res/dialog_resources.h"

#include <cstdlib>
#include <sstream>

namespace zandrel::test {
namespace {

namespace fs = std::filesystem;

// The bytes a size text such as "1.52 MB" or "812 bytes" stands for (the text is cut, never rounded up).
double bytesOf(const std::string &text)
{
    std::istringstream in(text);
    double number = 0;
    std::string unit;
    in >> number >> unit;
    const char *const units[] = {"bytes", "KB", "MB", "GB"};
    double factor = 1;
    for (const char *known : units) {
        if (unit == known)
            return number * factor;
        factor *= 1024;
    }
    ADD_FAILURE() << "not a size: " << text;
    return -1;
}

std::uintmax_t sizeOf(const fs::path &file)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    return error ? 0 : size;
}

class LibrarySizeInput : public ZandrelWindowTest {
protected:
    std::string shownSize()
    {
        const WindowSnapshot s = snap();
        const SnapshotRecord *size = s.find("control", {{"id", std::to_string(kIdDatabaseSize)}});
        return size == nullptr ? std::string() : size->text("label");
    }
};

TEST_F(LibrarySizeInput, PreferencesCountTheWriteAheadLogAndCompactNeverGrowsIt)
{
    fs::create_directories(dataFolder());
    channel_id_t cid = -1;
    {
        Zdb db(databaseFile().string());
        db.recreate();
        cid = db.add_new_channel("Daily", "http://127.0.0.1:9/feed");
    }
    startProgram();

    // New items arrive while the program runs; they stay in the log (well under a checkpoint's worth)
    // while this connection is open.
    Zdb writer(databaseFile().string());
    writer.open();
    for (int i = 0; i < 300; ++i)
        writer.insert(ZdbItem(cid, "Story " + std::to_string(i), std::string(2000, 's'),
                              "http://127.0.0.1:9/", 1170000000 + i),
                      cid);
    const fs::path wal = databaseFile().string() + "-wal";
    ASSERT_GT(sizeOf(wal), 2 * sizeOf(databaseFile())) << "most of the library is in the log";

    clickMenuTitle("Edit");
    clickMenuItem("Preferences...");
    waitForWindow("Preferences");
    waitUntil([&](const WindowSnapshot &) { return !shownSize().empty() && shownSize() != "0 B"; },
              "the database size");
    screenshot("size");
    const double shown = bytesOf(shownSize());
    const double real = static_cast<double>(sizeOf(databaseFile()) + sizeOf(wal));
    EXPECT_GE(shown, real * 0.98 - 1024) << shownSize() << " for " << real << " bytes";
    EXPECT_LE(shown, real) << shownSize() << " for " << real << " bytes";

    // Deleted items leave free pages; Compact gives them back and the size never reads more than before.
    writer.close();
    clickControl("Preferences", "Compact");
    XSession::settle(1s);
    screenshot("compacted");
    EXPECT_LE(bytesOf(shownSize()), shown) << shownSize();
    clickControl("Preferences", "Close");
    waitForWindowGone("Preferences");
}

} // namespace
} // namespace zandrel::test
