/*
 * Forks the service with the private bus's address as its only argument and its stdout on a pipe,
 * then blocks until the service prints its first line; ready_ holds only when that line begins
 * with "ready". The destructor kills and reaps the service before the bus member is destroyed.
 */
#include "tests/support/silent_keyring.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zandrel::test {

SilentKeyring::SilentKeyring(const std::filesystem::path &service)
{
    if (!bus_.ok())
        return;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::execl(service.c_str(), service.c_str(), bus_.address().c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (pid_ > 0) {
        FILE *out = ::fdopen(pipeEnds[0], "r");
        char line[64] = {};
        // If exec fails, _exit closes the last write end of the pipe and fgets returns null.
        ready_ = out != nullptr && std::fgets(line, sizeof line, out) != nullptr &&
                 std::strncmp(line, "ready", 5) == 0;
        if (out != nullptr)
            std::fclose(out);
        else
            ::close(pipeEnds[0]);
    } else {
        ::close(pipeEnds[0]);
    }
}

SilentKeyring::~SilentKeyring()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace zandrel::test
