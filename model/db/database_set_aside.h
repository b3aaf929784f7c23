#pragma once
// Setting a damaged database aside: the file and its companions (the write-ahead log "-wal", its index
// "-shm" and a rollback journal "-journal") are renamed beside it under a new name, never deleted or
// replaced, so that the user (or a recovery tool) still has every byte. A new library can then be made
// under the old name.

#include <string>

// The first free name for the set-aside file: "<path>.damaged", then "<path>.damaged-2", "-3"... A name
// is free when neither it nor any of its companions exists.
std::string setAsideName(const std::string &path);

// Renames the database file and those of its companions that exist to `target` with the same suffixes.
// Throws std::system_error (with the cause's error code) when the file is missing, a target exists or a
// rename fails; the renames already made are undone first, so the files stay together.
void setAsideDatabase(const std::string &path, const std::string &target);
