#pragma once
// What a real-input test reads of the program's windows: the records the program's window reporter
// writes (ZANDREL_WINDOW_REPORT; foundation/zk/common/zk_window_reporter.h), one per line, each a kind and
// its key=value fields: window, control, menu, part (a tool bar button), row (of a list or tree),
// status (a status bar pane), gtkwindow and gtkitem (the toolkit's own menus and dialogs).
#include "tests/support/x_session.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zandrel::test {

struct SnapshotRecord {
    std::string kind;
    std::map<std::string, std::string> fields;

    std::string text(const std::string &key) const;
    int number(const std::string &key) const;
    bool flag(const std::string &key) const { return text(key) == "1"; }
    ScreenRect rect() const;
    // One line for failure messages.
    std::string describe() const;
};

using FieldMatch = std::initializer_list<std::pair<const char *, std::string>>;

class WindowSnapshot {
public:
    static WindowSnapshot read(const std::filesystem::path &file);

    // Records of a kind whose fields have the given values. The list points into this snapshot, so it is
    // not taken from a temporary one: `for (r : snap().all(...))` would read records the snapshot freed
    // before the loop's body runs.
    std::vector<const SnapshotRecord *> all(const std::string &kind, FieldMatch match = {}) const &;
    std::vector<const SnapshotRecord *> all(const std::string &kind, FieldMatch match = {}) const && = delete;
    // The first such record, or null.
    const SnapshotRecord *find(const std::string &kind, FieldMatch match = {}) const;
    // The shown window with this title, or null.
    const SnapshotRecord *window(const std::string &title) const;
    // The records of a kind that belong to a window (by its index).
    std::vector<const SnapshotRecord *> of(const SnapshotRecord &window, const std::string &kind,
                                           FieldMatch match = {}) const &;
    std::vector<const SnapshotRecord *> of(const SnapshotRecord &window, const std::string &kind,
                                           FieldMatch match = {}) const && = delete;
    const SnapshotRecord *findIn(const SnapshotRecord &window, const std::string &kind,
                                 FieldMatch match = {}) const;
    // The control a record belongs to (its "parent" or "control" field), or null.
    const SnapshotRecord *parentOf(const SnapshotRecord &record) const;

    bool empty() const { return records_.empty(); }
    const std::string &source() const { return source_; }

private:
    std::vector<SnapshotRecord> records_;
    std::string source_;
};

} // namespace zandrel::test
