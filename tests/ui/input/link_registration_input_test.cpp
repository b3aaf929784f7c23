// The feed: and rss: defaults a user chose while the desktop entry was named "zandrel3.desktop" keep
// working once the entry carries the application id's name: the built program, started with HOME in a
// temporary folder, carries them over as it starts.
#include "tests/ui/input/zandrel_window_test.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zandrel::test {
namespace {

std::string fileText(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path &file, const std::string &text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class LinkRegistrationInput : public ZandrelWindowTest {};

TEST_F(LinkRegistrationInput, AStartCarriesTheDefaultsOfTheOlderEntryOver)
{
    const std::string program = std::filesystem::canonical(ZANDREL3_PROGRAM).string();
    const std::filesystem::path applications = home_.dataHome() / "applications";
    writeText(applications / "zandrel3.desktop",
              "[Desktop Entry]\nType=Application\nName=Zandrel\nExec=\"" + program +
                  "\" %u\nTryExec=" + program + "\nMimeType=x-scheme-handler/feed;x-scheme-handler/rss;\n");
    writeText(
        home_.configHome() / "mimeapps.list",
        "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/feed=zandrel3.desktop;\n");

    startProgram();
    endProgram();

    EXPECT_FALSE(std::filesystem::exists(applications / "zandrel3.desktop")) << "no second launcher";
    const std::string entry = fileText(applications / "org.example.zandrel.zandrel3.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + program + "\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/feed;x-scheme-handler/rss;\n"), std::string::npos)
        << entry;
    EXPECT_EQ(fileText(home_.configHome() / "mimeapps.list"),
              "[Default Applications]\ntext/html=firefox.desktop;\n"
              "x-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n");
}

} // namespace
} // namespace zandrel::test
