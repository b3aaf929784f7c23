/*
 * Tests setAsideName and setAsideDatabase, which move a database file together with its -wal and
 * -shm companions to a ".damaged" name. setAsideName picks a name that neither the file nor any
 * companion already uses. setAsideDatabase refuses an existing target with file_exists and throws
 * system_error when the main file is missing.
 */
#include "model/db/database_set_aside.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace zandrel::test {
namespace {

namespace fs = std::filesystem;

class DatabaseSetAside : public testing::Test {
protected:
    std::string path() const { return (dir / "zandrel.db").string(); }
    TempDir dir;
};

TEST_F(DatabaseSetAside, TheFileAndItsCompanionsMoveTogetherUnchanged)
{
    writeFile(path(), "damaged bytes");
    writeFile(path() + "-wal", "log");
    writeFile(path() + "-shm", "index");
    const std::string target = setAsideName(path());
    EXPECT_EQ(target, path() + ".damaged");
    setAsideDatabase(path(), target);
    EXPECT_EQ(readFile(target), "damaged bytes");
    EXPECT_EQ(readFile(target + "-wal"), "log");
    EXPECT_EQ(readFile(target + "-shm"), "index");
    EXPECT_FALSE(fs::exists(target + "-journal")) << "a companion that was not there is not made";
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(path() + suffix)) << suffix;
}

TEST_F(DatabaseSetAside, AnEarlierSetAsideIsNeverReplaced)
{
    writeFile(path() + ".damaged", "first");
    writeFile(path() + ".damaged-2-wal", "a log left of the second");
    // ".damaged" is taken by the file and ".damaged-2" only by its -wal companion, so the first
    // free name is ".damaged-3".
    EXPECT_EQ(setAsideName(path()), path() + ".damaged-3");

    writeFile(path(), "third");
    try {
        setAsideDatabase(path(), path() + ".damaged");
        ADD_FAILURE() << "replaced";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    EXPECT_EQ(readFile(path() + ".damaged"), "first");
    // The refused move also leaves the source file in place with its contents.
    EXPECT_EQ(readFile(path()), "third");
}

TEST_F(DatabaseSetAside, AMissingFileIsAnError)
{
    writeFile(path() + "-wal", "a log without its file");
    EXPECT_THROW(setAsideDatabase(path(), path() + ".damaged"), std::system_error);
    // When the main file is missing, the companion is not moved either.
    EXPECT_EQ(readFile(path() + "-wal"), "a log without its file");
}

} // namespace
} // namespace zandrel::test
