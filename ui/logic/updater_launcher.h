#pragma once
// The Update command: the `updater` program beside this one, whether it is there (asked once per run:
// the answer enables the command) and starting it without waiting for it.

#include <optional>
#include <string>

class UpdaterLauncher {
public:
    // The program's own updater unless a path is given.
    UpdaterLauncher();
    explicit UpdaterLauncher(std::string path) : path_(std::move(path)) {}

    // Whether the file exists; tested the first time only.
    bool exists();
    // Starts it in a session of its own (it replaces this program's files); false when it could not be
    // started.
    bool launch() const;

    const std::string &path() const { return path_; }

private:
    std::string path_;
    std::optional<bool> exists_;
};
