// The help document: every page the table names is written, titled as the table says and linked only to
// pages of the document or to web addresses; no page lies outside the table; links that leave the folder
// are refused; the folder is found as the catalogues are.
#include "foundation/help_topics.h"

#include "tests/support/temp_home.h"
#include "tests/support/unset_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::UnsetEnvironment;

// The folders the build copies into one help folder.
const std::vector<fs::path> kSourceFolders = {fs::path(ZANDREL_SOURCE_DIR) / "ui/res/help",
                                              fs::path(ZANDREL_SOURCE_DIR) / "updater/app/help"};

// Returns the page's path in the first source folder that holds it, or an empty path when none
// does, which the assertion below relies on.
fs::path sourceOf(const std::string &page)
{
    for (const fs::path &folder : kSourceFolders)
        if (fs::exists(folder / page))
            return folder / page;
    return {};
}

TEST(HelpDocument, EveryPageOfTheTableIsWrittenWithTheTitleTheViewerShows)
{
    std::set<std::string> pages;
    std::set<std::uint32_t> contexts;
    for (const HelpTopic &topic : helpTopics()) {
        SCOPED_TRACE(topic.page);
        // A set's insert reports a duplicate through .second. A context of 0 means the page has
        // none and may repeat.
        EXPECT_TRUE(pages.insert(topic.page).second) << "named twice";
        if (topic.context != 0) {
            EXPECT_TRUE(contexts.insert(topic.context).second) << "context given twice";
        }
        const fs::path source = sourceOf(topic.page);
        ASSERT_FALSE(source.empty()) << "no such page";
        const std::string text = readFile(source);
        // The title must appear exactly as the table gives it.
        EXPECT_NE(text.find(std::string("<title>") + topic.title + "</title>"), std::string::npos);
        EXPECT_NE(text.find("<body>"), std::string::npos)
            << "the viewer puts the theme's colours into <body>";
    }
    // The contents page must lead the table.
    EXPECT_EQ(std::string(helpTopics().front().page), help_page::kContents);
    // In the other direction, every file in the source folders must be named by the table.
    for (const fs::path &folder : kSourceFolders)
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            EXPECT_TRUE(pages.contains(entry.path().filename().string()))
                << entry.path() << " is in no table";
}

TEST(HelpDocument, EveryLinkLeadsToAPageOfTheDocumentOrTheWeb)
{
    // Only double-quoted href values are captured.
    const std::regex href(R"(href="([^"]*)\")");
    std::set<std::string> reached;
    for (const HelpTopic &topic : helpTopics()) {
        const std::string text = readFile(sourceOf(topic.page));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), href); it != std::sregex_iterator();
             ++it) {
            const std::string link = (*it)[1];
            const HelpTopic *target = helpLinkTarget(link);
            EXPECT_TRUE(target != nullptr || isHelpWebLink(link)) << topic.page << ": " << link;
            // The targets reached are collected, so that even the contents page must be linked
            // from some page.
            if (target != nullptr)
                reached.insert(target->page);
        }
    }
    // Every page can be found from the contents (or another page).
    for (const HelpTopic &topic : helpTopics())
        EXPECT_TRUE(reached.contains(topic.page)) << topic.page << " is linked from no page";
}

TEST(HelpDocument, ContextsOfTheDialogsFindTheirPages)
{
    struct Case {
        std::uint32_t context;
        const char *page;
    };
    // Each dialog context must map to its page.
    for (const Case &c :
         {Case{0x20000 + 211, help_page::kChannelProperties}, // 131283
          Case{0x200DA, help_page::kAddUrl}, Case{0x200DE, help_page::kAddFile},
          Case{0x200E1, help_page::kAddFolder}, Case{0x20000 + 172, help_page::kPreferences},
          Case{0x20000 + 242, help_page::kSchedule}, Case{0x20000 + 102, help_page::kUpdater}}) {
        const HelpTopic *topic = helpTopicForContext(c.context);
        ASSERT_NE(topic, nullptr) << c.context;
        EXPECT_STREQ(topic->page, c.page);
    }
    // 0 never matches, even though topics without a context hold 0, and an unknown context gives
    // null.
    EXPECT_EQ(helpTopicForContext(0), nullptr);
    EXPECT_EQ(helpTopicForContext(0x20000 + 999), nullptr);
}

TEST(HelpDocument, OnlyPagesOfTheTableAreOpenedAndOnlyHttpLeavesForTheBrowser)
{
    struct Case {
        const char *link;
        const char *page; // null: no page of the document
        bool web;
    };
    // Only a bare page name from the table maps to a page, matched case-sensitively and with any
    // fragment dropped. Any path part, absolute path, non-web scheme, backslash, other file, empty
    // link or bare fragment is refused. A web link is http or https in any case with something
    // after the scheme.
    for (const Case &c : {
             Case{"preferences.html", help_page::kPreferences, false},
             Case{"schedule.html#when", help_page::kSchedule, false},
             Case{"../help/index.html", nullptr, false},
             Case{"../../../../etc/passwd", nullptr, false},
             Case{"/usr/share/zandrel/help/index.html", nullptr, false},
             Case{"file:///usr/share/zandrel/help/index.html", nullptr, false},
             Case{"javascript:alert(1)", nullptr, false},
             Case{"sub\\index.html", nullptr, false},
             Case{"INDEX.HTML", nullptr, false},
             Case{"notes.txt", nullptr, false},
             Case{"", nullptr, false},
             Case{"#top", nullptr, false},
             Case{"https://zandrel.example.org/", nullptr, true},
             Case{"HTTP://zandrel.example.org/", nullptr, true},
             Case{"http://", nullptr, false},
             Case{"ftp://zandrel.example.org/", nullptr, false},
             Case{"mailto:developers@zandrel.example.org", nullptr, false},
         }) {
        SCOPED_TRACE(c.link);
        const HelpTopic *topic = helpLinkTarget(c.link);
        if (c.page == nullptr)
            EXPECT_EQ(topic, nullptr);
        else
            EXPECT_STREQ(topic != nullptr ? topic->page : "", c.page);
        EXPECT_EQ(isHelpWebLink(c.link), c.web);
    }
}

TEST(HelpDocument, TheFolderIsTheChosenOneThenBesideTheProgramThenTheInstalledOne)
{
    TempDir dir;
    const fs::path program = dir.path() / "opt/zandrel/bin";
    fs::create_directories(program);
    const fs::path installed = "/usr/share/zandrel/help";
    UnsetEnvironment unset{"ZANDREL_HELPDIR"};
    // With the variable unset and nothing beside the program, the installed folder is used.
    EXPECT_EQ(helpFolder(program, "../share/zandrel/help", installed), installed);
    fs::create_directories(dir.path() / "opt/zandrel/share/zandrel/help");
    // Once the relative folder exists, it wins and is returned without the "..", as program
    // folder/../share becomes opt/zandrel/share.
    EXPECT_EQ(helpFolder(program, "../share/zandrel/help", installed),
              dir.path() / "opt/zandrel/share/zandrel/help");
    // An empty program path skips the beside-program step.
    EXPECT_EQ(helpFolder({}, "../share/zandrel/help", installed), installed);
    ::setenv("ZANDREL_HELPDIR", "/tmp/help", 1);
    // The variable overrides both, and its folder is returned even though the test never creates
    // it.
    EXPECT_EQ(helpFolder(program, "../share/zandrel/help", installed), "/tmp/help");
}

TEST(HelpDocument, TheViewersTitleNamesThePage)
{
    // The title is the page's table title followed by the help suffix.
    EXPECT_EQ(helpWindowTitle(*helpTopicForPage(help_page::kPreferences)), "Preferences - Zandrel Help");
    EXPECT_EQ(helpTopicForPage("nothing.html"), nullptr);
}

} // namespace
