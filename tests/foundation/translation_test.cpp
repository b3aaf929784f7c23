/*
 * Checks the message translation: translate looks texts up in a catalogue that bindTranslations
 * points it at. Each fixture test builds a real catalogue with msgfmt in a temporary folder, binds
 * it, and sets LC_MESSAGES and LC_CTYPE through LocaleGuard, which puts them back afterwards.
 * LANGUAGE and LC_ALL are unset for the test. translationFolder is checked separately: a set
 * ZANDREL_LOCALEDIR comes first, then a folder relative to the program's, then the installed one.
 */
#include "foundation/translation.h"
#include "tests/support/temp_home.h"
#include "tests/support/unset_environment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;
using zandrel::test::TempDir;
using zandrel::test::UnsetEnvironment;
using zandrel::test::writeFile;

// A catalogue of the language "de" in a locale folder of its own, compiled by msgfmt from a small .po.
fs::path makeCatalogue(const fs::path &root)
{
    const fs::path folder = root / "locale/de/LC_MESSAGES";
    fs::create_directories(folder);
    // A header declaring UTF-8 and two entries; the second translation is written as UTF-8 bytes.
    writeFile(root / "de.po", "msgid \"\"\n"
                              "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                              "msgid \"Library\"\nmsgstr \"Bibliothek\"\n\n"
                              "msgid \"Overview\"\nmsgstr \"\xC3\x9C\x62\x65rsicht\"\n");
    const std::string command =
        "msgfmt -o '" + (folder / "zandrel3.mo").string() + "' '" + (root / "de.po").string() + "'";
    // An empty path means msgfmt failed; SetUp turns it into a failed assertion that names
    // gettext.
    if (std::system(command.c_str()) != 0)
        return {};
    // The folder that holds the language folders, which is what gets bound, not LC_MESSAGES
    // itself.
    return root / "locale";
}

// Sets LC_MESSAGES and LC_CTYPE for the test and puts back what they were.
class LocaleGuard {
public:
    // setlocale with null only asks; the answers are copied because later setlocale calls may
    // overwrite the string it returns.
    LocaleGuard() : messages_(std::setlocale(LC_MESSAGES, nullptr)), ctype_(std::setlocale(LC_CTYPE, nullptr))
    {
    }
    ~LocaleGuard()
    {
        std::setlocale(LC_MESSAGES, messages_.c_str());
        std::setlocale(LC_CTYPE, ctype_.c_str());
    }
    bool use(const char *locale)
    {
        // False if either category refuses the name; the first may already have changed, which the
        // destructor undoes anyway.
        return std::setlocale(LC_MESSAGES, locale) != nullptr && std::setlocale(LC_CTYPE, locale) != nullptr;
    }

private:
    std::string messages_;
    std::string ctype_;
};

class Translation : public testing::Test {
protected:
    void SetUp() override
    {
        catalogue_ = makeCatalogue(dir_.path());
        ASSERT_FALSE(catalogue_.empty()) << "msgfmt (package gettext) is needed";
        bindTranslations(catalogue_);
    }

    // Members are built in this order and destroyed in reverse, so the locale is restored before
    // the environment is. In gettext's lookup LANGUAGE would take precedence over the LC_MESSAGES
    // locale.
    UnsetEnvironment noLanguage_{"LANGUAGE", "LC_ALL"};
    TempDir dir_;
    fs::path catalogue_;
    LocaleGuard locale_;
};

TEST_F(Translation, TextsOfTheCatalogueAreTranslatedAndOthersStayEnglish)
{
    if (!locale_.use("de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated (scripts/setup.sh makes it)";
    EXPECT_EQ(translate("Library"), "Bibliothek");
    EXPECT_EQ(translate("Not in the catalogue"), "Not in the catalogue");
    // gettext answers the empty key with the catalogue's header.
    EXPECT_EQ(translate(""), "");
    // A key that is a part of a longer text is looked up as it is, not up to a terminator beyond it.
    const std::string_view longer = "LibraryShelf";
    // The view is not null-terminated after its seven characters, so the lookup has to use its
    // length.
    EXPECT_EQ(translate(longer.substr(0, 7)), "Bibliothek");
}

TEST_F(Translation, TranslationsComeInUtf8UnderALatin1Locale)
{
    if (!locale_.use("de_DE"))
        GTEST_SKIP() << "the locale de_DE (ISO-8859-1) is not generated (scripts/setup.sh makes it)";
    // Even under a Latin-1 locale the translation comes back as the catalogue's UTF-8 bytes.
    EXPECT_EQ(translate("Overview"), "\xC3\x9C\x62\x65rsicht");
}

TEST_F(Translation, TheCLocaleKeepsTheEnglishTexts)
{
    ASSERT_TRUE(locale_.use("C"));
    EXPECT_EQ(translate("Library"), "Library");
}

TEST(TranslationFolder, TheEnvironmentFirstThenBesideTheProgramThenTheInstalledFolder)
{
    TempDir dir;
    const fs::path program = dir.path() / "opt/zandrel/bin";
    fs::create_directories(program);
    const fs::path installed = "/usr/share/locale";
    {
        UnsetEnvironment unset{"ZANDREL_LOCALEDIR"};
        // The relative folder does not exist yet, so the installed one is chosen.
        EXPECT_EQ(translationFolder(program, "../share/locale", installed), installed);
        fs::create_directories(dir.path() / "opt/zandrel/share/locale");
        // Once it exists it wins, returned as a plain path without "..".
        EXPECT_EQ(translationFolder(program, "../share/locale", installed),
                  dir.path() / "opt/zandrel/share/locale");
        // An empty program folder falls straight through to the installed one.
        EXPECT_EQ(translationFolder({}, "../share/locale", installed), installed);
        ::setenv("ZANDREL_LOCALEDIR", "/tmp/pseudo", 1);
        // A set variable is taken as it is, even for a folder that does not exist.
        EXPECT_EQ(translationFolder(program, "../share/locale", installed), "/tmp/pseudo");
        ::setenv("ZANDREL_LOCALEDIR", "", 1);
        // An empty value counts as unset.
        EXPECT_EQ(translationFolder(program, "../share/locale", installed),
                  dir.path() / "opt/zandrel/share/locale");
    }
}

} // namespace
