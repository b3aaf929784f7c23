#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zandrel::test {

// A temporary folder removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Points HOME and the XDG folder variables (data, state, config, runtime) into a fresh temporary folder
// for the lifetime of the object, and puts the previous values back afterwards. Tests that touch the
// data folder, the log or the secret key use it so they never see the user's own files.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    const std::filesystem::path &home() const { return dir_.path(); }
    std::filesystem::path dataHome() const { return dir_.path() / ".local/share"; }
    std::filesystem::path stateHome() const { return dir_.path() / ".local/state"; }
    std::filesystem::path configHome() const { return dir_.path() / ".config"; }
    std::filesystem::path runtimeDir() const { return dir_.path() / "run"; }

private:
    void set(const char *name, const std::string &value);

    TempDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Writes bytes to a file, creating its folder; for fixtures built inside a test.
void writeFile(const std::filesystem::path &path, const std::string &bytes);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path &path);

} // namespace zandrel::test
