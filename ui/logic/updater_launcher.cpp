/*
 * Checks the updater's path once and keeps the answer, then starts the updater in a new session
 * without waiting, logging the error text when it cannot start.
 */
#include "ui/logic/updater_launcher.h"

#include "foundation/log_file.h"
#include "model/channel_library.h"
#include "platform/spawn.h"

#include <cstring>
#include <filesystem>

UpdaterLauncher::UpdaterLauncher() : path_(getUpdaterPath())
{
}

bool UpdaterLauncher::exists()
{
    // Only the first call looks at the disk; an error while checking counts as absent and is kept
    // too.
    if (!exists_) {
        std::error_code error;
        exists_ = std::filesystem::exists(path_, error);
    }
    return *exists_;
}

bool UpdaterLauncher::launch() const
{
    zandrel::platform::SpawnOptions options;
    options.newSession = true;
    const zandrel::platform::SpawnResult result = zandrel::platform::spawnProgram(path_, {}, options);
    if (!result.started) {
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot start %s: %s", path_.c_str(), std::strerror(result.error));
    }
    return result.started;
}
