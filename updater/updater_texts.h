#pragma once
// The texts the updater's windows show, made from the string table and the session's figures, and the
// small rules around them (the exit status, the command line). No window code: the dialog and the tests
// share them.
#include "updater/progress_tracker.h"
#include "updater/update_session.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// A download size: above 1 MiB in MiB with one decimal ("3.5 M"), from 1 KiB in KiB without decimals, so
// that exactly 1 MiB reads "1024 K", and below 1 KiB in bytes ("70 bytes").
std::string formatSize(std::uint64_t bytes);
// "major.minor.build.revision".
std::string formatVersion(const VersionNumber &version);
// The install button: "Install 1 item", "Install 3 items", or "No items".
std::string installButtonText(std::size_t updates);
// The phase line under the progress bar, for example "Updating files, 40% complete".
std::string phaseText(PhaseKind phase, unsigned percent);
// The title line once the run has ended; empty for an outcome that shows none (the user quit).
std::string resultTitle(UpdateOutcome outcome);
// The question asked when a file cannot be replaced because its folder is not writable.
std::string folderNotWritableQuestion(const std::string &package, const std::filesystem::path &folder);

// A message box's text with its lines broken at spaces so that none is longer than `columns` characters;
// a word longer than that (an address, a path) is broken after one of "/?&=." within it, or else where
// the line is full. Line breaks of the text stay; characters are counted, never split.
std::string wrapMessageText(std::string_view text, std::size_t columns = 64);

// The program's exit status: 0 when it updated, found nothing to do or the user quit; 1 when it failed.
int exitStatus(UpdateOutcome outcome);

enum class StartMode {
    Run,        // an ordinary start: rewrite the automation server's registration, then run the update
    Register,   // "Regserver" or "Register": write the registration and end, no window
    Unregister, // "Unregserver" or "Unregister": remove the registration and end, no window
    Automation, // "Embedding" or "Automation": started for a bus client; serve the automation object and run
};
// Reads the command line (without the program name). The automation server's switches are "Regserver",
// "Register", "Unregserver", "Unregister", "Embedding" and "Automation", after "/", "-" or "--", in any
// case. A start for a client wins over the other switches; among those the last one decides.
StartMode startModeOf(const std::vector<std::string> &arguments);

// The text --help prints; packageManaged: the copy that prints it belongs to the system's package manager,
// which updates it, so the updater changes nothing there.
std::string usageText(std::string_view program, bool packageManaged);

} // namespace updater
