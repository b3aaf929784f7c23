#pragma once
// Starting the built zandrel3 in a display test: the program with its arguments in the test's
// environment, its end awaited with a limit, and a wait for a condition on what it writes; and the home
// such tests start it in.
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zandrel::test {

inline pid_t startProgram(const std::string &program, const std::vector<std::string> &arguments = {})
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// The exit status (128 + signal for a signal), or -1 when the program did not end in time (it is then
// killed).
inline int waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

template <class Condition> bool waitUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A feed a later start hands over to the running program.
inline constexpr const char *kHandedFeed =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Handed</title>"
    "<item><title>One</title><link>http://127.0.0.1/1</link></item></channel></rss>";

// The program's home in a test of its starts: HOME and the XDG folders in a temporary folder with the log
// turned on, and kHandedFeed served at "/feed.xml".
class ProgramStartTest : public testing::Test {
protected:
    ProgramStartTest()
    {
        std::filesystem::create_directories(logs);
        server.serve("/feed.xml", kHandedFeed);
    }

    std::string log() const { return readFile(logs / "zandrel.log"); }

    TempHome home;
    const std::filesystem::path logs = home.stateHome() / "Zandrel/logs";
    const std::filesystem::path data = home.dataHome() / "Zandrel";
    LocalHttpServer server;
};

} // namespace zandrel::test
