/*
 * Runs a single help frame that shows installed HTML pages in a wxHtmlWindow subclass. showPage
 * finds the existing frame by its window name or makes one over the top window. It then calls
 * load, which reads the page file, gives its body the theme's colours and hands it to the view.
 * Mouse clicks and the keyboard's Enter both go through followLink, which loads another topic,
 * opens a web link, or logs the refusal. The view keeps its own index of the focused link, which
 * load resets, because the HTML window has none.
 */
#include "foundation/zk/zk_help_window.h"

#include "foundation/log_file.h"
#include "foundation/open_url.h"
#include "foundation/translation.h"
#include "foundation/zk/accessible_text_lines.h"
#include "foundation/zk/wx_text.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/html/htmlwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>

#include <gtk/gtk.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace {

// The frame's window name, by which find recognises the viewer among the top-level windows.
constexpr const char *kWindowName = "zandrelHelp";
// A page of the document is a few kilobytes; anything far larger is not ours.
constexpr std::size_t kMaxPageBytes = 1 << 20;

std::filesystem::path installedHelpFolder()
{
    // With an error code the call does not throw; on failure it returns an empty path, so
    // helpFolder is given an empty parent.
    std::error_code noFolder;
    return helpFolder(std::filesystem::read_symlink("/proc/self/exe", noFolder).parent_path(),
                      ZANDREL_HELPDIR_FROM_BINDIR, ZANDREL_INSTALLED_HELPDIR);
}

std::optional<std::string> readPage(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Reads one byte more than the limit: a file of exactly 1 MiB fits, while a longer one fills
    // the buffer and is refused below.
    std::string text(kMaxPageBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The buffer is cut to the bytes actually read, so an empty file gives an empty page rather
    // than no page.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxPageBytes)
        return std::nullopt;
    return text;
}

std::string htmlColour(const wxColour &colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

// The page in the theme's colours: the viewer draws no fixed white page under a dark theme's text.
std::string themedPage(std::string page)
{
    const std::string colours = fmt::format(R"( bgcolor="{}" text="{}" link="{}")",
                                            htmlColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
                                            htmlColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
                                            htmlColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)));
    // Inserting after the five characters of "<body" puts the attributes inside the tag, so
    // "<body>" becomes "<body bgcolor=... text=... link=...>". A page without the tag keeps the
    // viewer's default colours.
    if (const std::size_t body = page.find("<body"); body != std::string::npos)
        page.insert(body + 5, colours);
    return page;
}

} // namespace

class ZKHelpWindow::View : public wxHtmlWindow {
public:
    // The owner is the parent frame, and every followed link goes back to it.
    View(ZKHelpWindow &owner) : wxHtmlWindow(&owner, wxID_ANY), owner_(owner) {}

    void OnLinkClicked(const wxHtmlLinkInfo &link) override { owner_.followLink(link.GetHref()); }

    // Pages are given as text: nothing is fetched for them (images, frames, style sheets).
    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType, const wxString &, wxString *) const override
    {
        return wxHTML_BLOCK;
    }

    // The keyboard's place among the page's links: Tab and Shift+Tab move it to the next or the previous
    // link, shown selected and scrolled into view; Enter follows it. The viewer itself has no such place.
    void moveToLink(bool forward)
    {
        const std::vector<LinkCells> found = links();
        if (found.empty())
            return;
        const int count = static_cast<int>(found.size());
        // When no link is focused, or the index is left over from a longer list, the walk starts
        // at the first link going forward or the last going back.
        if (focusedLink_ < 0 || focusedLink_ >= count)
            focusedLink_ = forward ? 0 : count - 1;
        else
            focusedLink_ = (focusedLink_ + (forward ? 1 : count - 1)) % count;
        const LinkCells &link = found[static_cast<std::size_t>(focusedLink_)];
        // The window's own selection is replaced by one spanning the link's cells, which is how
        // the focused link is drawn; Refresh repaints it.
        delete m_selection;
        m_selection = new wxHtmlSelection();
        m_selection->Set(link.first, link.last);
        scrollToShow(*link.first, *link.last);
        Refresh();
    }

    // Follows the link the keyboard is on; false when it is on none.
    bool followFocusedLink()
    {
        // The list is rebuilt from the page now shown, so the index is checked against the current
        // page's links.
        const std::vector<LinkCells> found = links();
        if (focusedLink_ < 0 || focusedLink_ >= static_cast<int>(found.size()))
            return false;
        const wxString href = found[static_cast<std::size_t>(focusedLink_)].href;
        owner_.followLink(href);
        return true;
    }

    void forgetLinkFocus() { focusedLink_ = -1; }

private:
    // The words of one link, first to last, in the order they are read.
    struct LinkCells {
        const wxHtmlCell *first = nullptr;
        const wxHtmlCell *last = nullptr;
        wxString href;
    };

    std::vector<LinkCells> links() const
    {
        std::vector<LinkCells> found;
        // Without a laid-out page there is nothing to walk, and the list stays empty.
        const wxHtmlContainerCell *root = GetInternalRepresentation();
        if (root == nullptr)
            return found;
        const wxHtmlCell *previous = nullptr;
        for (wxHtmlTerminalCellsInterator cell(root->GetFirstTerminal(), root->GetLastTerminal()); cell;
             ++cell) {
            const wxHtmlLinkInfo *link = cell->GetLink();
            // A cell outside any link breaks the run, so two separate links to the same target
            // stay two entries.
            if (link == nullptr) {
                previous = nullptr;
                continue;
            }
            // The next word of the same link continues it.
            if (previous != nullptr && !found.empty() && found.back().href == link->GetHref())
                found.back().last = *cell;
            else
                found.push_back({*cell, *cell, link->GetHref()});
            previous = *cell;
        }
        return found;
    }

    void scrollToShow(const wxHtmlCell &first, const wxHtmlCell &last)
    {
        int unitX = 0;
        int unitY = 0;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        // A window that does not scroll vertically has no unit to scroll by, so nothing moves.
        if (unitY <= 0)
            return;
        int startX = 0;
        int startY = 0;
        GetViewStart(&startX, &startY);
        const int top = first.GetAbsPos().y;
        const int bottom = last.GetAbsPos().y + last.GetHeight();
        // The view start is counted in scroll units; multiplying by unitY converts it to the pixel
        // row at the top of the client area.
        const int shownTop = startY * unitY;
        const int shownHeight = GetClientSize().GetHeight();
        // With 10-pixel units and a 400-pixel client area showing from 100: a link starting at 95
        // scrolls to unit 9, and a link ending at 530 scrolls to (130 + 9) / 10 = 13. Rounding up
        // keeps its bottom in view.
        if (top < shownTop)
            Scroll(-1, top / unitY);
        else if (bottom > shownTop + shownHeight)
            Scroll(-1, (bottom - shownHeight + unitY - 1) / unitY);
    }

    ZKHelpWindow &owner_;
    // -1 means no link is focused; both users check the index against the current list before
    // using it.
    int focusedLink_ = -1;
};

ZKHelpWindow::ZKHelpWindow(wxWindow *parent, std::filesystem::path folder)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              // Over a program whose main window is a dialog (the updater) the help stays above it: window
              // managers keep a dialog above the other windows of its program.
              wxDEFAULT_FRAME_STYLE |
                  (dynamic_cast<wxDialog *>(parent) != nullptr ? wxFRAME_FLOAT_ON_PARENT : 0),
              kWindowName),
      folder_(std::move(folder))
{
    // The view exists before the accessibility helper, whose line source reads the view's plain
    // text.
    view_ = new View(*this);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(640, 560)));
    // The lines are the view's text split at newlines, with blank lines dropped.
    accessibleText_ = std::make_unique<AccessibleTextLines>(*view_, [this] {
        std::vector<std::string> lines;
        wxStringTokenizer text(view_->ToText(), "\n");
        while (text.HasMoreTokens())
            if (wxString line = text.GetNextToken(); !line.Trim().empty())
                lines.push_back(line.utf8_string());
        return lines;
    });
    // Outside the toolkit's window group of the modal dialogs, which would otherwise take its input.
    if (GtkWidget *widget = GetHandle(); widget != nullptr && GTK_IS_WINDOW(widget)) {
        // gtk_window_group_add_window takes its own reference to the group, so releasing the local
        // one leaves the group alive with the window.
        GtkWindowGroup *group = gtk_window_group_new();
        gtk_window_group_add_window(group, GTK_WINDOW(widget));
        g_object_unref(group);
    }
    // Only unmodified Escape, Tab, Shift+Tab, and Enter on a focused link are consumed; every
    // other key is skipped on to the view, including Enter with no link focused.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        const int key = event.GetKeyCode();
        const int modifiers = event.GetModifiers();
        if (key == WXK_ESCAPE && modifiers == wxMOD_NONE)
            Close();
        else if (key == WXK_TAB && (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT))
            view_->moveToLink(modifiers == wxMOD_NONE);
        else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && modifiers == wxMOD_NONE &&
                 view_->followFocusedLink())
            return;
        else
            event.Skip();
    });
}

ZKHelpWindow::~ZKHelpWindow() = default;

ZKHelpWindow *ZKHelpWindow::find()
{
    // A window still being deleted is passed over, so a closing viewer is not reused and a new one
    // is made.
    for (wxWindow *window : wxTopLevelWindows)
        if (window->GetName() == kWindowName && !window->IsBeingDeleted())
            return dynamic_cast<ZKHelpWindow *>(window);
    return nullptr;
}

void ZKHelpWindow::showPage(std::string_view page)
{
    const HelpTopic *topic = helpTopicForPage(page);
    // Unknown pages fall back to the first topic, so helpTopics must not be empty.
    if (topic == nullptr)
        topic = &helpTopics().front();
    ZKHelpWindow *window = find();
    if (window == nullptr) {
        wxWindow *main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
        // The new frame is parented to the application's top window, which may be null, and reads
        // its pages from the installed help folder.
        window = new ZKHelpWindow(main, installedHelpFolder());
        window->CentreOnScreen();
    }
    // load runs before Show, so the window first appears with the page and its title.
    window->load(*topic);
    // A modal dialog that began before the viewer was last shown had disabled it with the other windows.
    window->Enable();
    window->Show();
    window->Raise();
}

void ZKHelpWindow::showContext(std::uint32_t context)
{
    const HelpTopic *topic = helpTopicForContext(context);
    // A context without a topic shows the first topic's page.
    showPage(topic != nullptr ? topic->page : helpTopics().front().page);
}

void ZKHelpWindow::load(const HelpTopic &topic)
{
    // The topic is recorded even when its file cannot be read, so topic() names the requested
    // page.
    topic_ = &topic;
    // Link indices belong to the previous page, so the keyboard focus starts over.
    view_->forgetLinkFocus();
    SetTitle(toWxText(helpWindowTitle(topic)));
    const std::filesystem::path file = folder_ / topic.page;
    const std::optional<std::string> page = readPage(file);
    if (!page) {
        if (LogFile *log = LogFile::instance())
            log->logError("The help page %s cannot be read", file.string());
        // The English message is translated before the file name is formatted into it, so the
        // translated text must keep its %s.
        view_->SetPage(wxString::Format(
            "<html><body><p>%s</p></body></html>",
            toWxText(fmt::sprintf(translate(N_("The help page %s is not installed.")), file.string()))));
        return;
    }
    // Only a page that was read is given the theme's colours; the error text above uses the
    // viewer's defaults.
    view_->SetPage(toWxText(themedPage(*page)));
    if (LogFile *log = LogFile::instance())
        log->log("Help: %s", topic.page);
}

void ZKHelpWindow::followLink(const wxString &href)
{
    const std::string link = href.utf8_string();
    // Help topics are tried first and web links second; any other link is only logged, and the
    // current page stays.
    if (const HelpTopic *target = helpLinkTarget(link)) {
        load(*target);
        return;
    }
    if (isHelpWebLink(link)) {
        zandrel::openUrl(link);
        return;
    }
    if (LogFile *log = LogFile::instance())
        log->logError("The help viewer refused the link %s", link);
}

void bindDialogHelp(wxWindow &dialog, int buttonId, std::function<std::string_view()> page)
{
    // The page function is called at each press rather than at binding, so a dialog can change its
    // page later.
    dialog.Bind(
        wxEVT_BUTTON, [page](wxCommandEvent &) { ZKHelpWindow::showPage(page()); }, buttonId);
    dialog.Bind(wxEVT_CHAR_HOOK, [page](wxKeyEvent &event) {
        // Other keys are skipped on, so the dialog's own key handling still runs.
        if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE)
            ZKHelpWindow::showPage(page());
        else
            event.Skip();
    });
}
