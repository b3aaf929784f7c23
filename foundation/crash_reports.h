#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zandrel {

// The question the program asks at start-up when a crash report from an earlier run is waiting, and the
// caption of its message boxes.
inline constexpr const char *kCrashQuestion = "A fatal error has occurred. Save a diagnostic file?";
inline constexpr const char *kCrashCaption = "Zandrel";

// What happened to a save: whether the reports were written, and the message to show the user
// ("Saved dump file to '...'" or the failure with its errno value).
struct CrashSaveResult {
    bool saved = false;
    std::string message;
};

// The crash reports that CrashDumper left in the report folder and nobody has dealt with yet. The
// program asks at start-up: Yes saves them to a file the user chooses (and removes them), No discards them.
class CrashReports {
public:
    // The reports in the crash folder, $XDG_STATE_HOME/Zandrel.
    CrashReports();
    explicit CrashReports(std::filesystem::path folder);

    const std::filesystem::path &folder() const { return folder_; }

    // The waiting reports, oldest first; empty when there are none or the folder does not exist.
    std::vector<std::filesystem::path> waiting() const;
    bool hasWaiting() const { return !waiting().empty(); }

    // Writes every waiting report, oldest first, into destination (a new file gets mode 0600; an existing one
    // is overwritten and keeps its mode) and removes them once the file is complete. On failure the reports
    // stay where they are.
    CrashSaveResult save(const std::filesystem::path &destination) const;

    // Removes every waiting report; false when one of them could not be removed.
    bool discard() const;

private:
    std::filesystem::path folder_;
};

} // namespace zandrel
