#pragma once
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace zandrel {

// The data folder cannot be made: start-up stops and shows what(), which names the folder and the
// reason. There is no fallback to the current folder.
class DataFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Works out the data folder, $XDG_DATA_HOME/Zandrel, creates it with mode 0700 when it is missing (an
// existing one keeps its mode) and keeps its path for the rest of the run. Start-up calls it once before
// anything touches the folder; calling it again works the folder out anew. Throws DataFolderError.
std::filesystem::path initDataFolder();

// The full path of a file in the data folder ("zandrel.db", "zandrel.ini", "imagecache"...). Safe on any
// thread. Works the folder out first when start-up has not; throws DataFolderError when it cannot be made.
std::filesystem::path makeDataFilePath(std::string_view name);

} // namespace zandrel
