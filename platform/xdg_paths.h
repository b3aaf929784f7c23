#pragma once
// The user's folders after the XDG base directory rules, and the program's folders inside them. Every
// call works from the environment as it is now (tests point HOME and the XDG variables at temporary
// folders); the program works the data folder out once at start-up and keeps it.
//
// A relative value of an XDG variable is ignored, as the rules ask. When HOME is not set, the home folder
// comes from the password database. Failures throw std::filesystem::filesystem_error, which names the
// folder and the reason (its what() reads e.g. "filesystem error: cannot create the data folder:
// Permission denied [/home/u/.local/share/Zandrel]").

#include <filesystem>
#include <vector>

namespace zandrel::platform {

// The name of the program's folders under the XDG base folders.
inline constexpr const char *kApplicationFolderName = "Zandrel";
// The program's application id: the name of its desktop entry (without ".desktop") and of its AppStream
// description, and the id its windows carry on Wayland.
inline constexpr const char *kApplicationId = "org.example.zandrel.zandrel3";

std::filesystem::path homeFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::filesystem::path stateHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// The system's data folders in order of preference: the absolute entries of $XDG_DATA_DIRS, else
// /usr/local/share and /usr/share. Installed desktop entries live in their "applications" folders.
std::vector<std::filesystem::path> dataDirs();
// $XDG_RUNTIME_DIR when it is a folder (not a link) owned by the user with no access for group or others,
// refused (exception) otherwise; without the variable a folder of the user's own,
// /tmp/zandrel-runtime-<uid>, created with mode 0700 (closed to others again when found open) and refused
// when it is not a folder owned by the user.
std::filesystem::path runtimeDir();

// The data folder, $XDG_DATA_HOME/Zandrel: the database, "zandrel.ini", the image cache. Not created.
std::filesystem::path dataFolder();
// Creates the data folder (and missing parents) with mode 0700 and returns its path. An existing folder
// is success and keeps its mode; threads or processes creating it at once all succeed. Throws
// filesystem_error naming the folder when it cannot be made or is not a folder.
std::filesystem::path ensureDataFolder();

// The diagnostic log's folder, $XDG_STATE_HOME/Zandrel/logs. Never created here: the log is written only
// when the user made this folder.
std::filesystem::path logFolder();
// Where crash reports go, $XDG_STATE_HOME/Zandrel.
std::filesystem::path crashFolder();
// Creates the crash folder (mode 0700) as ensureDataFolder does.
std::filesystem::path ensureCrashFolder();
// The program's configuration folder, $XDG_CONFIG_HOME/Zandrel (the secret key lives there).
std::filesystem::path configFolder();
// Creates the configuration folder (mode 0700) as ensureDataFolder does.
std::filesystem::path ensureConfigFolder();

// Creates a folder and every missing parent with mode 0700 (existing ones are left as they are); an
// existing folder is success, also when another thread or process makes it at the same time. Throws
// filesystem_error with the given description ("cannot create the data folder") on failure.
void createPrivateDirectories(const std::filesystem::path &folder, const char *what);

} // namespace zandrel::platform
