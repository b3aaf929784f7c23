/*
 * Checks that each shown control of one window keeps its best size and stays inside its parent,
 * and runs that check against a live program. checkWindowLayout waits for the titled window,
 * pauses, takes one fresh snapshot, saves a screenshot of the window's rectangle, then passes the
 * snapshot to layoutProblems. layoutProblems walks the shown controls, using keepsBestSize and
 * isComposite to decide which ones skip the size test, and builds readable lines through name,
 * size and place.
 */
#include "tests/support/layout_check.h"

#include <array>
#include <string_view>
#include <thread>

namespace zandrel::test {

namespace {

// The kinds of control whose best size is not a minimum (see the header).
constexpr std::array<std::string_view, 8> kSharingClasses = {
    "wxListCtrl",       "wxTreeCtrl", "wxVListBox", "wxWebViewWebKit",
    "wxSplitterWindow", "wxPanel",    "wxWindow",   "wxStatusBar",
};

// Controls made of other controls, which lay their parts out themselves.
constexpr std::array<std::string_view, 3> kCompositeClasses = {
    "wxDatePickerCtrl",
    "wxTimePickerCtrl",
    "wxComboCtrl",
};

bool isComposite(const SnapshotRecord *control)
{
    // A null parent is a control placed on the window itself, and it is held to its best size.
    if (control == nullptr)
        return false;
    // Classes are compared by exact name, so a class of any other name is not treated as
    // composite.
    for (std::string_view kind : kCompositeClasses)
        if (control->text("class") == kind)
            return true;
    return false;
}

// Gives, for example, wxButton "OK" (id 5); an empty label is left out.
std::string name(const SnapshotRecord &control)
{
    std::string text = control.text("class");
    const std::string label = control.text("label");
    if (!label.empty())
        text += " \"" + label + "\"";
    return text + " (id " + control.text("id") + ")";
}

std::string size(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string place(const ScreenRect &rect)
{
    return size(rect.width, rect.height) + " at (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) +
           ")";
}

} // namespace

bool keepsBestSize(const SnapshotRecord &control)
{
    // A multi-line control of any class is exempted before its class is even looked at.
    if (control.flag("multiline"))
        return false;
    for (std::string_view kind : kSharingClasses)
        if (control.text("class") == kind)
            return false;
    return true;
}

std::vector<std::string> layoutProblems(const WindowSnapshot &snapshot, const SnapshotRecord &window)
{
    std::vector<std::string> problems;
    for (const SnapshotRecord *control : snapshot.of(window, "control", {{"shown", "1"}})) {
        const ScreenRect rect = control->rect();
        const SnapshotRecord *parent = snapshot.parentOf(*control);
        // Parts inside a composite skip only the size test; the containment test below still
        // applies to them.
        if (keepsBestSize(*control) && !isComposite(parent)) {
            const int bestWidth = control->number("bestw");
            const int bestHeight = control->number("besth");
            // One short side is enough: 40x30 against a best size of 60x20 is reported because the
            // width falls short.
            if (rect.width < bestWidth || rect.height < bestHeight)
                problems.push_back(name(*control) + " is " + size(rect.width, rect.height) +
                                   ", below its best size " + size(bestWidth, bestHeight));
        }
        const ScreenRect outer = parent != nullptr ? parent->rect() : window.rect();
        if (!outer.contains(rect))
            problems.push_back(name(*control) + ", " + place(rect) + ", leaves its " +
                               (parent != nullptr ? name(*parent) : std::string("window")) + ", " +
                               place(outer));
    }
    return problems;
}

LayoutReport checkWindowLayout(RunningProgram &program, XSession &x, const std::string &title,
                               const std::filesystem::path &picture, std::chrono::milliseconds limit)
{
    LayoutReport report;
    // On timeout, the source of the last snapshot seen is kept so that a failure message can show
    // what the program had open.
    report.shown =
        program.waitFor([&](const WindowSnapshot &s) { return s.window(title) != nullptr; }, limit);
    if (!report.shown) {
        report.windows = program.last().source();
        return report;
    }
    // A window is laid out again once it is mapped at its final size: the check reads it after that.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const WindowSnapshot snapshot = program.snapshot();
    report.windows = snapshot.source();
    const SnapshotRecord *window = snapshot.window(title);
    // The window can close during the pause, and this is then reported as not shown.
    if (window == nullptr) {
        report.shown = false;
        return report;
    }
    // The picture's folder must exist before the screenshot is written into it.
    std::filesystem::create_directories(picture.parent_path());
    x.screenshot(picture, window->rect());
    report.problems = layoutProblems(snapshot, *window);
    return report;
}

} // namespace zandrel::test
