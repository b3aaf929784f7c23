#pragma once
// Whether the main window shows its tool bar and status bar, kept in the [BarState] section of
// "zandrel.ini" from one run to the next.

#include <filesystem>

struct BarState {
    bool toolBar = true;
    bool statusBar = true;

    bool operator==(const BarState &) const = default;
};

// Both bars shown when the file, section or key is missing.
BarState loadBarState(const std::filesystem::path &iniFile);
// True when the file holds the state; the file's other sections and keys are kept.
bool saveBarState(const BarState &state, const std::filesystem::path &iniFile);
