/*
 * TempDir makes a unique folder under the system temp folder and removes it recursively on
 * destruction, ignoring errors. TempHome points HOME and the XDG variables into that folder and
 * remembers each variable's first value, or its absence, so the destructor can restore or unset
 * it. writeFile and readFile write and read whole files in binary mode.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace zandrel::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zandrel-test-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, hence the mutable string.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("TempDir: mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome()
{
    set("HOME", dir_.path().string());
    set("XDG_DATA_HOME", dataHome().string());
    set("XDG_STATE_HOME", stateHome().string());
    set("XDG_CONFIG_HOME", configHome().string());
    set("XDG_RUNTIME_DIR", runtimeDir().string());
    // The XDG rules expect the runtime folder to be private to the user, mode 0700.
    std::filesystem::create_directories(runtimeDir());
    ::chmod(runtimeDir().c_str(), 0700);
}

TempHome::~TempHome()
{
    for (const auto &[name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void TempHome::set(const char *name, const std::string &value)
{
    // Only the first set of a name saves the old value; a later save would capture a value set
    // here.
    if (!saved_.contains(name)) {
        const char *old = std::getenv(name);
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name, value.c_str(), 1);
}

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("writeFile: cannot write " + path.string());
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace zandrel::test
