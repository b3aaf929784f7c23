#pragma once
#include "updater/contained_path.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace updater {

// The roll-back record of an installation, kept on disk while files are replaced, so that an installation
// killed half-way (a crash, a power cut, a kill) is undone at the next start of the updater, before
// anything else.
//
// It is written, and flushed to disk, once every file to be replaced has been backed up and before the
// first one is replaced; it is removed when the run is over and nothing is left to put back. It names
// each target with its backup, or with none when the target did not exist (the installed file is then
// removed), and a fingerprint of the local catalogue as it was before the run. Recording the new
// catalogue is what completes an installation: at the next start a catalogue that differs from the
// fingerprint means the run was complete (only its backups are left to delete); otherwise every target
// is put back from its backup.
class InstallJournal {
public:
    struct Entry {
        ContainedPath target;
        std::optional<ContainedPath> backup; // none: the target did not exist
        mode_t mode = 0644;
    };

    // What the start of a run found and did.
    struct Recovery {
        bool found = false;      // a journal was left by an interrupted run
        bool rolledBack = false; // its files were put back (false: the run had completed)
        // Targets that could not be put back (their backups and the journal are kept for the next try).
        std::vector<std::filesystem::path> unrestored;
        // The journal could not be trusted (damaged, or naming a file outside the folders it may name):
        // nothing was done after it, and it was renamed to setAsideAs (empty when the rename failed).
        bool damaged = false;
        std::filesystem::path setAsideAs;
    };

    // The folders a journal may name: its targets lie in one of the install folders, its backups in the
    // backup folder.
    struct Folders {
        std::vector<std::filesystem::path> install;
        std::filesystem::path backup;
    };

    explicit InstallJournal(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path &file() const { return file_; }
    bool exists() const;

    // Writes the journal for a run over the local catalogue at `catalogue`, atomically and flushed to
    // disk; false when it could not be written (nothing may be replaced then).
    bool write(const std::filesystem::path &catalogue, const std::vector<Entry> &entries) const;
    // Removes the journal, flushed to disk; true when it is gone.
    bool remove() const;
    // Finishes what an interrupted run left: rolls it back unless its catalogue was recorded, deletes its
    // backups, and removes the journal once nothing is left to put back. Nothing when there is no journal.
    // A journal that does not read whole, or names a file outside `folders`, is not followed: it is set
    // aside beside its name (".damaged", ".damaged-2"...) and reported as damaged.
    Recovery recover(const std::filesystem::path &catalogue, const Folders &folders) const;

private:
    std::filesystem::path file_;
};

} // namespace updater
