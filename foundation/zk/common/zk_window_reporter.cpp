/*
 * Builds a line-per-record text picture of every shown window and writes it to a file on a timer
 * when it changes. snapshot hands each shown wx top-level window to Writer, which writes a window
 * record, its menu bar items, then every non-top-level child depth-first as a control record
 * followed by that control's rows or parts. Mapped GTK top-level windows that wx does not own
 * follow as gtkwindow and gtkitem records. Record writes its kind when built and the line break
 * when destroyed, so a record ends with its full expression or its scope.
 */
#include "foundation/zk/common/zk_window_reporter.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

// A list or tree reports at most this many rows: enough for any screen.
constexpr int kMaxRows = 80;
// Each field value is cut to this many bytes; because the cut counts bytes, a multi-byte UTF-8
// character at the end may be split.
constexpr std::size_t kMaxValue = 300;
// A snapshot is taken about every 150 ms; the file is rewritten only when the text differs from
// the last one.
constexpr int kIntervalMs = 150;

// One record: a kind, then tab-separated key=value fields. Values carry no tab or line break.
class Record {
public:
    // The kind goes out at once and the line break in the destructor, so every field must be
    // chained before the Record is destroyed.
    Record(std::ostringstream &out, const char *kind) : out_(out) { out_ << kind; }
    ~Record() { out_ << '\n'; }

    Record &field(const char *key, const std::string &value)
    {
        // Cut first, then clean: "a\tb\nc" becomes "a b c", keeping each record on one line with
        // tab-separated fields.
        std::string clean = value.substr(0, kMaxValue);
        for (char &c : clean)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        out_ << '\t' << key << '=' << clean;
        return *this;
    }
    // wx strings are written as UTF-8.
    Record &field(const char *key, const wxString &value) { return field(key, value.utf8_string()); }
    Record &field(const char *key, const char *value) { return field(key, std::string(value)); }
    Record &field(const char *key, long long value) { return field(key, std::to_string(value)); }
    Record &field(const char *key, int value) { return field(key, std::to_string(value)); }
    // Flags are written as 1 or 0.
    Record &flag(const char *key, bool value) { return field(key, std::string(value ? "1" : "0")); }
    Record &rect(const wxRect &r)
    {
        // Always four fields in the order x, y, w, h.
        return field("x", r.x).field("y", r.y).field("w", r.width).field("h", r.height);
    }

private:
    std::ostringstream &out_;
};

wxRect clientToScreen(const wxWindow *window, const wxRect &rect)
{
    // Only the corner is moved to screen coordinates; the size is kept.
    return wxRect(window->ClientToScreen(rect.GetTopLeft()), rect.GetSize());
}

// Whether a scrolled window's scroll bar is shown (an overlay bar only while the pointer is over it).
bool scrollBarShown(GtkWidget *bar)
{
    // A bar counts as shown only when it is visible itself and its parent has not hidden it as a
    // child.
    return bar != nullptr && gtk_widget_get_visible(bar) && gtk_widget_get_child_visible(bar);
}

void describeValue(Record &record, wxWindow *window)
{
    // A multi-line text box is expected to be a GTK scrolled window; otherwise only the multiline
    // flag is written. hpos is the horizontal scroll offset truncated to an int.
    if (auto *text = dynamic_cast<wxTextCtrl *>(window); text != nullptr && text->IsMultiLine()) {
        record.flag("multiline", true);
        auto *widget = static_cast<GtkWidget *>(text->GetHandle());
        if (GTK_IS_SCROLLED_WINDOW(widget)) {
            auto *scrolled = GTK_SCROLLED_WINDOW(widget);
            record.flag("hscroll", scrollBarShown(gtk_scrolled_window_get_hscrollbar(scrolled)))
                .flag("vscroll", scrollBarShown(gtk_scrolled_window_get_vscrollbar(scrolled)))
                .flag("overlay", gtk_scrolled_window_get_overlay_scrolling(scrolled) != FALSE)
                .field("hpos", static_cast<int>(
                                   gtk_adjustment_get_value(gtk_scrolled_window_get_hadjustment(scrolled))));
        }
    }
    // Only the first matching kind writes its state, so the more specific controls come before the
    // general text-entry case that text boxes reach.
    if (auto *check = dynamic_cast<wxCheckBox *>(window))
        record.flag("checked", check->GetValue());
    else if (auto *radio = dynamic_cast<wxRadioButton *>(window))
        record.flag("checked", radio->GetValue());
    else if (auto *gauge = dynamic_cast<wxGauge *>(window))
        record.field("value", gauge->GetValue()).field("range", gauge->GetRange());
    else if (auto *choice = dynamic_cast<wxChoice *>(window))
        record.field("value", choice->GetStringSelection());
    else if (auto *entry = dynamic_cast<wxTextEntry *>(window))
        record.field("value", entry->GetValue());
}

void describeListRows(std::ostringstream &out, int windowIndex, int controlIndex, wxListCtrl *list)
{
    // Only report and list views are walked; other view modes write no rows.
    if (!list->InReportView() && !list->HasFlag(wxLC_LIST))
        return;
    // Rows start at the top visible item, clamped to 0. Example: top item 5 of 200 writes rows 5
    // to 84.
    const int first = std::max(0L, list->GetTopItem());
    const int last = std::min(list->GetItemCount(), first + kMaxRows);
    for (int row = first; row < last; ++row) {
        wxRect rect;
        // A row whose rectangle cannot be had is skipped but still counts toward the limit.
        if (!list->GetItemRect(row, rect))
            continue;
        Record(out, "row")
            .field("window", windowIndex)
            .field("control", controlIndex)
            .field("index", row)
            .field("text", list->GetItemText(row, 0))
            .rect(clientToScreen(list, rect))
            .flag("selected", list->GetItemState(row, wxLIST_STATE_SELECTED) != 0)
            .flag("focused", list->GetItemState(row, wxLIST_STATE_FOCUSED) != 0);
    }
}

void describeTreeRows(std::ostringstream &out, int windowIndex, int controlIndex, wxTreeCtrl *tree)
{
    // The index is the position among visible items from the first one shown, not a position in
    // the whole tree.
    int index = 0;
    for (wxTreeItemId item = tree->GetFirstVisibleItem(); item.IsOk() && index < kMaxRows;
         item = tree->GetNextVisible(item), ++index) {
        wxRect rect;
        // The rectangle is that of the item's text only; an item without one is skipped but still
        // advances the index.
        if (!tree->GetBoundingRect(item, rect, true))
            continue;
        Record(out, "row")
            .field("window", windowIndex)
            .field("control", controlIndex)
            .field("index", index)
            .field("text", tree->GetItemText(item))
            .rect(clientToScreen(tree, rect))
            .flag("selected", tree->IsSelected(item))
            .flag("expanded", tree->IsExpanded(item));
        // An item that IsVisible says is not on screen is still written, and the walk stops after
        // it.
        if (!tree->IsVisible(item))
            break;
    }
}

void describeStatusBar(std::ostringstream &out, int windowIndex, wxStatusBar *bar)
{
    // Every pane gets a record, with its rectangle turned from the bar's client coordinates to
    // screen ones.
    for (int pane = 0; pane < bar->GetFieldsCount(); ++pane) {
        wxRect rect;
        bar->GetFieldRect(pane, rect);
        Record(out, "status")
            .field("window", windowIndex)
            .field("pane", pane)
            .field("text", bar->GetStatusText(pane))
            .rect(clientToScreen(bar, rect));
    }
}

// The screen rectangle of a GTK widget, from its allocation on the window it draws on.
wxRect gtkScreenRect(GtkWidget *widget)
{
    // The allocation is relative to the GDK window the widget draws on, whose origin gives screen
    // coordinates.
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindow *window = gtk_widget_get_window(widget);
    int x = 0;
    int y = 0;
    if (window != nullptr)
        gdk_window_get_origin(window, &x, &y);
    // A widget with its own GDK window sits at that window's origin. A windowless one is offset by
    // its allocation: origin (100,200) plus allocation (10,20) gives (110,220).
    if (gtk_widget_get_has_window(widget))
        return wxRect(x, y, allocation.width, allocation.height);
    return wxRect(x + allocation.x, y + allocation.y, allocation.width, allocation.height);
}

void collectWidgets(GtkWidget *widget, std::vector<GtkWidget *> &found, bool (*wanted)(GtkWidget *))
{
    // The search stops at a wanted widget and does not look inside it, so a button's inner label
    // is not listed on its own. The order is depth-first in container order.
    if (wanted(widget)) {
        found.push_back(widget);
        return;
    }
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child != nullptr; child = child->next)
        collectWidgets(GTK_WIDGET(child->data), found, wanted);
    // Only the list is freed; the widgets belong to their containers.
    g_list_free(children);
}

bool isMenuItem(GtkWidget *widget)
{
    return GTK_IS_MENU_ITEM(widget);
}

// The predicate used for toolkit windows: menu items, buttons and labels that are not inside one
// of the others.
bool isButtonMenuItemOrLabel(GtkWidget *widget)
{
    return GTK_IS_MENU_ITEM(widget) || GTK_IS_BUTTON(widget) || GTK_IS_LABEL(widget);
}

std::string gtkLabelOf(GtkWidget *widget)
{
    if (GTK_IS_MENU_ITEM(widget)) {
        // A missing label is written as an empty string.
        const char *label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        return label != nullptr ? label : "";
    }
    if (GTK_IS_BUTTON(widget)) {
        const char *label = gtk_button_get_label(GTK_BUTTON(widget));
        return label != nullptr ? label : "";
    }
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    return {};
}

// The shortcut a menu item shows beside its label.
std::string gtkAccelTextOf(GtkWidget *item)
{
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(item));
    if (child == nullptr || !GTK_IS_ACCEL_LABEL(child))
        return {};
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(child), &key, &modifiers);
    // A key of 0 means the item shows no shortcut.
    if (key == 0)
        return {};
    // GTK allocates the text; it is copied before being freed.
    gchar *text = gtk_accelerator_get_label(key, modifiers);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// The buttons of a toolkit tool bar (a tool book's page switcher), in the order of its tools.
void describeToolBar(std::ostringstream &out, int windowIndex, int controlIndex, wxToolBar *bar)
{
    // The first GtkToolbar under the control's handle is used; a control without one writes
    // nothing.
    std::vector<GtkWidget *> toolbars;
    collectWidgets(static_cast<GtkWidget *>(bar->GetHandle()), toolbars,
                   [](GtkWidget *widget) -> bool { return GTK_IS_TOOLBAR(widget); });
    if (toolbars.empty())
        return;
    GtkToolbar *toolbar = GTK_TOOLBAR(toolbars.front());
    // The wx tool at each position is paired with the GTK item at the same position. The shorter
    // count bounds the walk, and separators are skipped but keep their position.
    const int count = std::min<int>(bar->GetToolsCount(), gtk_toolbar_get_n_items(toolbar));
    for (int pos = 0; pos < count; ++pos) {
        const wxToolBarToolBase *tool = bar->GetToolByPos(pos);
        if (tool == nullptr || tool->IsSeparator())
            continue;
        GtkWidget *item = GTK_WIDGET(gtk_toolbar_get_nth_item(toolbar, pos));
        Record(out, "part")
            .field("window", windowIndex)
            .field("control", controlIndex)
            .field("id", tool->GetId())
            .field("text", tool->GetLabel())
            .rect(gtkScreenRect(item))
            .flag("enabled", tool->IsEnabled())
            .flag("checked", tool->IsToggled());
    }
}

void describeMenuBar(std::ostringstream &out, int windowIndex, wxMenuBar *bar)
{
    std::vector<GtkWidget *> items;
    // Recursion stops at each menu item, so only the bar's titles are listed, not their submenus.
    collectWidgets(static_cast<GtkWidget *>(bar->GetHandle()), items, isMenuItem);
    int index = 0;
    for (GtkWidget *item : items) {
        Record(out, "menu")
            .field("window", windowIndex)
            .field("index", index++)
            .field("label", gtkLabelOf(item))
            .rect(gtkScreenRect(item))
            .flag("enabled", gtk_widget_is_sensitive(item) != FALSE);
    }
}

class Writer {
public:
    std::string text() const { return out_.str(); }

    void topLevel(wxTopLevelWindow *window)
    {
        // One counter numbers wx and GTK windows together, in the order snapshot visits them.
        const int windowIndex = windowCount_++;
        // The focus is looked up once and shared by this window's record and all its control
        // records.
        wxWindow *focus = wxWindow::FindFocus();
        auto *dialog = dynamic_cast<wxDialog *>(window);
        Record(out_, "window")
            .field("index", windowIndex)
            .field("class", wxString(window->GetClassInfo()->GetClassName()))
            .field("title", window->GetTitle())
            .rect(window->GetScreenRect())
            .flag("shown", window->IsShownOnScreen())
            .flag("active", window->IsActive())
            .flag("iconized", window->IsIconized())
            .flag("modal", dialog != nullptr && dialog->IsModal())
            .flag("focus", focus != nullptr && wxGetTopLevelParent(focus) == window);
        if (auto *frame = dynamic_cast<wxFrame *>(window)) {
            if (wxMenuBar *bar = frame->GetMenuBar())
                describeMenuBar(out_, windowIndex, bar);
        }
        // Control indices restart at 0 for each window; the window's direct children get parent
        // -1.
        controlIndex_ = 0;
        describeChildren(windowIndex, window, -1, focus, window->GetDefaultItem());
    }

    void gtkWindow(GtkWindow *window)
    {
        const int windowIndex = windowCount_++;
        GtkWidget *widget = GTK_WIDGET(window);
        const char *title = gtk_window_get_title(window);
        GdkWindow *gdkWindow = gtk_widget_get_window(widget);
        int x = 0;
        int y = 0;
        if (gdkWindow != nullptr)
            gdk_window_get_origin(gdkWindow, &x, &y);
        Record(out_, "gtkwindow")
            .field("index", windowIndex)
            .field("type", gtk_window_get_window_type(window) == GTK_WINDOW_POPUP ? "popup" : "toplevel")
            .field("title", title != nullptr ? title : "")
            .rect(wxRect(x, y, gtk_widget_get_allocated_width(widget),
                         gtk_widget_get_allocated_height(widget)));
        // Buttons, menu items and labels found anywhere in the window, each written once since the
        // search does not descend into them.
        std::vector<GtkWidget *> items;
        collectWidgets(widget, items, isButtonMenuItemOrLabel);
        for (GtkWidget *item : items) {
            // Hidden items and menu separators write no record.
            if (!gtk_widget_get_visible(item) || GTK_IS_SEPARATOR_MENU_ITEM(item))
                continue;
            // A named local, because some fields depend on the kind; its line ends when it goes
            // out of scope at the end of the iteration.
            Record record(out_, "gtkitem");
            record.field("window", windowIndex)
                .field("kind", GTK_IS_MENU_ITEM(item) ? "menuitem"
                               : GTK_IS_BUTTON(item)  ? "button"
                                                      : "label")
                .field("label", gtkLabelOf(item))
                .rect(gtkScreenRect(item))
                .flag("enabled", gtk_widget_is_sensitive(item) != FALSE);
            if (GTK_IS_MENU_ITEM(item)) {
                record.field("accel", gtkAccelTextOf(item));
                // The item under the pointer that a release of the button would choose.
                record.flag("prelit", (gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT) != 0);
            }
            // A check menu item is also a menu item, so it gets accel and prelit as well as
            // checked.
            if (GTK_IS_CHECK_MENU_ITEM(item))
                record.flag("checked", gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != FALSE);
        }
    }

private:
    void describeChildren(int windowIndex, wxWindow *parent, int parentIndex, wxWindow *focus,
                          wxWindow *defaultItem)
    {
        // Pre-order: a control, then its rows or parts, then its children. Top-level children are
        // skipped here because snapshot reports them as windows of their own.
        for (wxWindow *child : parent->GetChildren()) {
            if (child->IsTopLevel())
                continue;
            // The index is taken before recursing, so a parent always has a smaller index than its
            // descendants.
            const int index = controlIndex_++;
            describeControl(windowIndex, index, parentIndex, child, focus, defaultItem);
            describeParts(windowIndex, index, child);
            describeChildren(windowIndex, child, index, focus, defaultItem);
        }
    }

    void describeControl(int windowIndex, int index, int parentIndex, wxWindow *child, wxWindow *focus,
                         wxWindow *defaultItem)
    {
        const wxSize best = child->GetBestSize();
        Record record(out_, "control");
        record.field("window", windowIndex)
            .field("index", index)
            .field("parent", parentIndex)
            .field("class", wxString(child->GetClassInfo()->GetClassName()))
            .field("label", child->GetLabel())
            .field("name", child->GetName())
            .field("id", child->GetId())
            .rect(child->GetScreenRect())
            .field("bestw", best.x)
            .field("besth", best.y)
            .flag("enabled", child->IsEnabled())
            .flag("shown", child->IsShownOnScreen())
            .flag("focus", child == focus)
            .flag("default", child == defaultItem);
        describeValue(record, child);
    }

    void describeParts(int windowIndex, int index, wxWindow *child)
    {
        // At most one built-in kind writes rows or parts. A control that also implements
        // IZKReportable adds its own parts after those.
        if (auto *list = dynamic_cast<wxListCtrl *>(child))
            describeListRows(out_, windowIndex, index, list);
        else if (auto *tree = dynamic_cast<wxTreeCtrl *>(child))
            describeTreeRows(out_, windowIndex, index, tree);
        else if (auto *bar = dynamic_cast<wxStatusBar *>(child))
            describeStatusBar(out_, windowIndex, bar);
        else if (auto *toolBar = dynamic_cast<wxToolBar *>(child))
            describeToolBar(out_, windowIndex, index, toolBar);
        if (auto *reportable = dynamic_cast<IZKReportable *>(child)) {
            // Only row parts are numbered. Example: parts [part, row, row] give the rows indices 0
            // and 1.
            int row = 0;
            for (const ZKReportedPart &part : reportable->ReportParts()) {
                Record record(out_, part.row ? "row" : "part");
                record.field("window", windowIndex).field("control", index);
                if (part.row)
                    record.field("index", row++);
                record.field("id", part.id)
                    .field("text", part.text)
                    .rect(part.screenRect)
                    .flag("enabled", part.enabled)
                    .flag("selected", part.selected);
                if (part.row)
                    record.field("detail", part.detail);
            }
        }
    }

    std::ostringstream out_;
    int windowCount_ = 0;
    int controlIndex_ = 0;
};

} // namespace

std::unique_ptr<ZKWindowReporter> ZKWindowReporter::fromEnvironment()
{
    const char *variable = std::getenv("ZANDREL_WINDOW_REPORT");
    if (variable == nullptr || *variable == '\0')
        return nullptr;
    // The path is copied before the variable is removed, so it does not depend on the
    // environment's storage.
    const std::string path = variable;
    // Programs this one starts (the updater) do not write over this program's file.
    unsetenv("ZANDREL_WINDOW_REPORT");
    return std::make_unique<ZKWindowReporter>(path);
}

ZKWindowReporter::ZKWindowReporter(std::string path) : path_(std::move(path))
{
    // Timer events go to this handler, which binds onTimer; the timer starts at once and is
    // stopped in the destructor.
    timer_.SetOwner(this);
    Bind(wxEVT_TIMER, &ZKWindowReporter::onTimer, this);
    timer_.Start(kIntervalMs);
}

ZKWindowReporter::~ZKWindowReporter()
{
    timer_.Stop();
}

std::string ZKWindowReporter::snapshot()
{
    Writer writer;
    // The GTK windows behind wx top-levels, so the toolkit pass below does not report them a
    // second time.
    std::set<GtkWindow *> known;
    for (wxWindow *window : wxTopLevelWindows) {
        auto *topLevel = dynamic_cast<wxTopLevelWindow *>(window);
        // Hidden wx windows are left out entirely.
        if (topLevel == nullptr || !topLevel->IsShown())
            continue;
        writer.topLevel(topLevel);
        known.insert(GTK_WINDOW(topLevel->GetHandle()));
    }
    // The toolkit's own windows: open menus, native dialogs.
    GList *windows = gtk_window_list_toplevels();
    for (GList *entry = windows; entry != nullptr; entry = entry->next) {
        auto *window = GTK_WINDOW(entry->data);
        // Only mapped toolkit windows count, such as open menus or native dialogs.
        if (known.count(window) == 0 && gtk_widget_get_mapped(GTK_WIDGET(window)))
            writer.gtkWindow(window);
    }
    // Only the list is freed; GTK still owns the windows.
    g_list_free(windows);
    return writer.text();
}

void ZKWindowReporter::onTimer(wxTimerEvent &)
{
    const std::string text = snapshot();
    if (text == last_)
        return;
    // last_ changes before the write, so if the write below fails the same text is not written
    // again until it changes.
    last_ = text;
    // Writing to a side file and renaming it means a reader sees either the old or the new file
    // whole, never a partly written one.
    const std::string temporary = path_ + ".tmp";
    if (FILE *file = std::fopen(temporary.c_str(), "w")) {
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // The rename happens only when every byte was written and the close succeeded; otherwise
        // the previous file stays as it was.
        if (std::fclose(file) == 0 && written)
            std::rename(temporary.c_str(), path_.c_str());
    }
}
