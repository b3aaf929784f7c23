// zandrel3 and the updater started with --help, --version or an unknown switch, as processes with no
// display and a fresh HOME: they answer at once, with the status a shell expects, and create nothing.
#include "tests/support/pseudo_text.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using zandrel::test::readFile;
using zandrel::test::TempDir;

// status stays -1 when the program could not be spawned or waited for; out and err hold what it
// wrote.
struct Answer {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with nothing but HOME and PATH (and `extra`) in its environment (no DISPLAY, no XDG
// folders, no session bus), its stdout and stderr in files of the output folder.
Answer run(const fs::path &program, const std::vector<std::string> &arguments, const fs::path &home,
           const fs::path &output, const std::vector<std::string> &extra = {})
{
    // Kept as a named string because envp points into it until posix_spawn has copied the
    // environment.
    const std::string homeVariable = "HOME=" + home.string();
    // posix_spawn takes arrays of non-const char pointers, hence the casts; the strings themselves
    // are not changed.
    std::vector<char *> envp{const_cast<char *>(homeVariable.c_str()),
                             const_cast<char *>("PATH=/usr/bin:/bin")};
    for (const std::string &variable : extra)
        envp.push_back(const_cast<char *>(variable.c_str()));
    // Both arrays must end with a null pointer for posix_spawn.
    envp.push_back(nullptr);
    const std::string path = program.string();
    // argv[0] is the program's own path.
    std::vector<char *> argv{const_cast<char *>(path.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    const fs::path out = output / "stdout.txt";
    const fs::path err = output / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptors 1 and 2 are opened onto these files; O_TRUNC empties what an
    // earlier run of the same test left.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Answer answer;
    // posix_spawn does no PATH search, so path must name the program itself; envp replaces the
    // whole environment.
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid)
            answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    answer.out = readFile(out);
    answer.err = readFile(err);
    return answer;
}

// Lists every entry under folder, at any depth, relative to it; an empty result shows the program
// created nothing in HOME.
std::vector<std::string> contentsOf(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    return names;
}

struct Program {
    const char *name;
    const char *path;
};

// Run once for each program; every test gets its own fresh home_ and output_ folders.
class ProgramSwitchesProcess : public testing::TestWithParam<Program> {
protected:
    Answer runWith(const std::vector<std::string> &arguments, const std::vector<std::string> &extra = {})
    {
        return run(GetParam().path, arguments, home_.path(), output_.path(), extra);
    }

    TempDir home_;
    TempDir output_;
};

TEST_P(ProgramSwitchesProcess, HelpAndVersionAnswerWithoutADisplayAndTouchNothing)
{
    // The file name of the program, which the usage line and the version line must contain.
    const std::string name = fs::path(GetParam().path).filename().string();
    for (const char *help : {"--help", "-h"}) {
        const Answer answer = runWith({help});
        EXPECT_EQ(answer.status, 0) << help << "\n" << answer.err;
        EXPECT_TRUE(answer.out.starts_with("Usage: " + name)) << help << "\n" << answer.out;
        EXPECT_NE(answer.out.find("--version"), std::string::npos) << answer.out;
        EXPECT_EQ(answer.err, "") << help;
    }
    for (const char *version : {"--version", "-v"}) {
        const Answer answer = runWith({version});
        EXPECT_EQ(answer.status, 0) << version << "\n" << answer.err;
        // PROJECT_VERSION_TEXT is a string literal, so it joins the quoted pieces at compile time:
        // "<name> <version>\n".
        EXPECT_EQ(answer.out, name + " " PROJECT_VERSION_TEXT "\n") << version;
        EXPECT_EQ(answer.err, "") << version;
    }
    // After the four runs HOME must still be empty.
    EXPECT_EQ(contentsOf(home_.path()), std::vector<std::string>{}) << GetParam().name;
}

// Under a German locale the usage comes from the catalogue: with the build's pseudo-translation every
// text of it is bracketed; only the program's name, put in by the program, stands outside.
TEST_P(ProgramSwitchesProcess, HelpIsInTheUserLanguage)
{
    const fs::path catalogues = ZANDREL_PSEUDO_LOCALEDIR;
    // The catalogue check comes first so a build without translations skips instead of failing.
    if (!fs::exists(catalogues / "de/LC_MESSAGES/zandrel3.mo"))
        GTEST_SKIP() << "the pseudo-translation is not built (target translations)";
    // newlocale fails when the system lacks the German locale; the probe is freed at once.
    if (locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr); german != nullptr)
        freelocale(german);
    else
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated (scripts/setup.sh makes it)";
    const std::string name = fs::path(GetParam().path).filename().string();
    // LANGUAGE selects the catalogue and ZANDREL_LOCALEDIR points the program at the
    // pseudo-translated catalogues.
    const Answer answer =
        runWith({"--help"}, {"LANG=de_DE.UTF-8", "LANGUAGE=de", "ZANDREL_LOCALEDIR=" + catalogues.string()});
    EXPECT_EQ(answer.status, 0) << answer.err;
    // ⟦ opens a bracketed pseudo-translated text, so the usage line must start inside it.
    EXPECT_TRUE(answer.out.starts_with("⟦Usage: " + name)) << answer.out;
    // The program's name is the one text allowed outside the brackets.
    EXPECT_FALSE(zandrel::test::escapesCatalogue(answer.out, {name})) << answer.out;
}

TEST_P(ProgramSwitchesProcess, AnUnknownSwitchGetsTheUsageAndAFailureStatus)
{
    const Answer answer = runWith({"--no-such-switch"});
    // A status of 2 for an unknown switch, with the usage sent to stderr and nothing to stdout.
    EXPECT_EQ(answer.status, 2);
    EXPECT_EQ(answer.out, "");
    EXPECT_NE(answer.err.find("unknown option '--no-such-switch'"), std::string::npos) << answer.err;
    EXPECT_NE(answer.err.find("Usage: "), std::string::npos) << answer.err;
    EXPECT_EQ(contentsOf(home_.path()), std::vector<std::string>{}) << GetParam().name;
}

// The lambda turns the param's name into the test-name suffix, giving .../zandrel3 and
// .../updater.
INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramSwitchesProcess,
                         testing::Values(Program{"zandrel3", ZANDREL3_PROGRAM},
                                         Program{"updater", UPDATER_PROGRAM}),
                         [](const testing::TestParamInfo<Program> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
