#pragma once
// The layout check of the real-input tests: a window at the size it opens with shows each of its controls
// whole. A shown control is too small when its width or its height is below the best size the toolkit
// asks for it (a button squashed to a sliver, a label cut short), and out of place when its rectangle
// leaves the rectangle of its parent (the window's, for a control placed on the window itself).
//
// Controls of these kinds are not held to their best size, because they scroll their content or share
// the space they get between their children, so their best size is a wish rather than a minimum: list,
// tree and list-box views, web views, multi-line text boxes, splitters, panels, status bars and plain
// windows (the panes' caption strips and the splitters' parts). Their rectangles still have to stay inside
// their parents, and their children are checked like any other control. The parts of a control that the
// toolkit builds from other controls (the date and time pickers' text boxes and buttons) are laid out by
// that control, which is checked as a whole; they only have to stay inside it.
#include "tests/support/running_program.h"
#include "tests/support/window_snapshot.h"
#include "tests/support/x_session.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zandrel::test {

// One line per offending control of the window: what is wrong and the control's record.
std::vector<std::string> layoutProblems(const WindowSnapshot &snapshot, const SnapshotRecord &window);

// Whether a control of this kind (its reporter record) is held to its best size.
bool keepsBestSize(const SnapshotRecord &control);

struct LayoutReport {
    bool shown = false;                // the window showed within the time allowed
    std::vector<std::string> problems; // layoutProblems of the window
    std::string windows;               // the snapshot the check read, for failure messages
};

// Waits for the program's shown window with this title, lets it settle, saves a picture of it to the file
// and checks its layout.
LayoutReport checkWindowLayout(RunningProgram &program, XSession &x, const std::string &title,
                               const std::filesystem::path &picture,
                               std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace zandrel::test
