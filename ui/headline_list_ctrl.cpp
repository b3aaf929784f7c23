#include "ui/headline_list_ctrl.h"

#include "engine/prefs.h"
#include "foundation/message_pump.h"
#include "foundation/open_url.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/clipboard.h"
#include "foundation/zk/popup_menu.h"
#include "foundation/zk/theme_palette.h"
#include "foundation/zk/wx_text.h"
#include "foundation/zk/zk_message_event.h"
#include "model/db/zdb_exception.h"
#include "ui/frame_dialogs.h"
#include "ui/logic/page_script.h"
#include "ui/logic/web_proxy.h"
#include "ui/menu_builder.h"
#include "ui/page_image_scheme.h"
#include "ui/res/command_ids.h"
#include "ui/res/string_table.h"
#include "ui/webkit_script.h"
#include "ui/webkit_settings.h"
#include "ui/zdb_exception_dialog.h"

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <gtk/gtk.h>

#include <charconv>
#include <chrono>
#include <thread>

namespace {

constexpr const char *kBlankUrl = "about:blank";

// How long an opener may run before it counts as having started a browser: xdg-open of some desktops
// runs the browser in the foreground, while a missing browser makes it fail within a moment.
constexpr std::chrono::seconds kOpenerPatience{3};

// The message an opener's answer comes back with.
std::uint32_t linkOpenedMessage()
{
    static const std::uint32_t id = zandrel::platform::registerMessage("ZandrelHeadlineLinkOpened");
    return id;
}

void openInBrowser(const std::string &url, std::function<void(bool)> reply)
{
    // Off the user-interface thread: the opener is waited for.
    std::thread([url, reply = std::move(reply)] {
        reply(zandrel::openUrlAndWait(url, kOpenerPatience));
    }).detach();
}

void copyText(const std::string &text)
{
    zandrel::Clipboard clipboard; // throws "Cannot open clipboard"
    clipboard.setText(text);
}

} // namespace

CHeadlineListCtrl::CHeadlineListCtrl()
    : opener_(openInBrowser), clipboard_(copyText), endpoint_(queueMessageEvents(*this))
{
}

CHeadlineListCtrl::CHeadlineListCtrl(HeadlinePageModel model)
    : HeadlineUi(std::move(model)), opener_(openInBrowser), clipboard_(copyText),
      endpoint_(queueMessageEvents(*this))
{
}

CHeadlineListCtrl::~CHeadlineListCtrl()
{
    endpoint_.close();
    // The engine's widget outlives this object a little (it goes with the child windows) and loses the
    // focus as it goes: it must not call back into this object then.
    if (web_ != nullptr) {
        if (auto *engine = static_cast<GtkWidget *>(web_->GetNativeBackend())) {
            g_signal_handlers_disconnect_by_func(engine, reinterpret_cast<gpointer>(onEngineFocusIn), this);
            g_signal_handlers_disconnect_by_func(engine, reinterpret_cast<gpointer>(onEngineFocusOut), this);
            g_signal_handlers_disconnect_by_func(engine, reinterpret_cast<gpointer>(onEngineKey), this);
        }
    }
}

bool CHeadlineListCtrl::Create(wxWindow *parent, const wxPoint &pos, const wxSize &size)
{
    if (!wxPanel::Create(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    {
        const WebEngineFolderScope folders;
        web_ = wxWebView::New();
        if (web_ == nullptr)
            return false;
        if (!web_->Create(this, kHeadlineControlId, "", wxDefaultPosition, GetClientSize())) {
            delete web_;
            web_ = nullptr;
            return false;
        }
    }
    scriptsDisabled_ = disablePageScripts(*web_);
    // A big page's groups of items are built as they come near the view (their height estimated till
    // then): the view jumps, so that the End key lands on the page's real end.
    scrollWithoutGliding(*web_);
    // The page asks for its groups through this handler; the answer is built outside the engine's call.
    pageMessages_ =
        std::make_unique<WebKitPageMessages>(*web_, "zandrelGroups", [this](const std::string &text) {
            CallAfter([this, text] { onPageMessage(text); });
        });
    // The page's pictures come through the program's own road; the page loads nothing from the network.
    if (!registerPageImageScheme(*web_))
        wxLogWarning("The headline page cannot show pictures.");
    gestures_ = std::make_unique<WebKitNavigationGestures>(*web_);
    if (!gestures_->active())
        wxLogWarning("The headline page cannot tell the user's clicks from other navigations.");
    if (!scriptsDisabled_)
        wxLogWarning("The headline page's own scripts could not be switched off.");
    web_->EnableContextMenu(false);
    focusTheEngine();
    // The page is drawn in the theme's colours, light or dark; so is an empty pane.
    pageModel().setPalette(themePagePalette());

    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(web_, 1, wxEXPAND);
    SetSizer(sizer);

    web_->Bind(wxEVT_WEBVIEW_NAVIGATING, &CHeadlineListCtrl::onNavigating, this);
    web_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CHeadlineListCtrl::onNewWindow, this);
    web_->Bind(wxEVT_WEBVIEW_LOADED, &CHeadlineListCtrl::onLoaded, this);
    Bind(wxEVT_MENU, &CHeadlineListCtrl::onMenu, this);
    Bind(wxEVT_SET_FOCUS, &CHeadlineListCtrl::onFocus, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CHeadlineListCtrl::onSysColourChanged, this);
    Bind(wxEVT_CHAR_HOOK, &CHeadlineListCtrl::onCharHook, this);
    Bind(EVT_ZK_MESSAGE, &CHeadlineListCtrl::onMessage, this);
    laterTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, &CHeadlineListCtrl::onLaterTimer, this, laterTimer_.GetId());
    setPage(pageModel().blankPage());
    return true;
}

void CHeadlineListCtrl::followProxySettings()
{
    std::optional<std::string> proxy = webProxyUri(Prefs::instance().proxySettings());
    if (proxyGiven_ && *proxyGiven_ == proxy)
        return;
    if (!setWebProxy(*web_, proxy))
        wxLogWarning("The headline page cannot be given the proxy of the preferences.");
    proxyGiven_ = std::move(proxy);
}

void CHeadlineListCtrl::setPage(const std::string &html)
{
    followProxySettings();
    loaded_ = false;
    pendingScripts_.clear();
    // Each page gets an address of its own, so that the end of an earlier load (or of the view's first
    // blank page) is not taken for the end of this one.
    pageUrl_ = std::string(kBlankUrl) + "?" + std::to_string(++pageNumber_);
    web_->SetPage(wxString::FromUTF8(html), wxString::FromUTF8(pageUrl_));
}

std::optional<std::string> CHeadlineListCtrl::runPageScript(const std::string &script)
{
    if (web_ == nullptr || !loaded_)
        return std::nullopt;
    wxString result;
    // The wait for the script's answer dispatches the thread's events.
    zandrel::NestedPumpScope pumping;
    if (!web_->RunScript(wxString::FromUTF8(script), &result))
        return std::nullopt;
    return result.utf8_string();
}

bool CHeadlineListCtrl::changePage(const std::string &script)
{
    if (web_ == nullptr)
        return false;
    if (!loaded_) {
        // The page model already counts the change; it is made once the page is there.
        pendingScripts_.push_back(script);
        return true;
    }
    return runPageScript(script) == "1";
}

void CHeadlineListCtrl::writeDocument(const std::string &page)
{
    if (web_ != nullptr)
        setPage(page);
}

bool CHeadlineListCtrl::watchGroups(std::uint64_t page)
{
    if (web_ == nullptr || !pageMessages_ || !pageMessages_->active())
        return false;
    runOnPage(watchGroupsScript(pageMessages_->name(), page, backgroundBuild_));
    return true;
}

void CHeadlineListCtrl::fillGroup(const std::string &id, std::vector<std::string> slices)
{
    if (web_ == nullptr)
        return;
    std::string script = fillGroupScript(id, slices);
    slices = {}; // only the script is kept
    runOnPage(std::move(script));
}

void CHeadlineListCtrl::onPageMessage(const std::string &text)
{
    // Only what the group watch sends is taken: two decimal numbers.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() ||
        text.find_first_not_of("0123456789:") != std::string::npos ||
        text.find(':', colon + 1) != std::string::npos)
        return;
    std::uint64_t page = 0;
    std::size_t group = 0;
    const auto [pageEnd, pageError] = std::from_chars(text.data(), text.data() + colon, page);
    const auto [groupEnd, groupError] =
        std::from_chars(text.data() + colon + 1, text.data() + text.size(), group);
    if (pageError != std::errc() || groupError != std::errc())
        return;
    runGuarded([&] { groupNearView(page, group); });
}

long CHeadlineListCtrl::findInPage(const std::string &text, int flags)
{
    if (web_ == nullptr)
        return wxNOT_FOUND;
    runGuarded([&] { revealText(text); });
    // The groups' scripts run in the order sent: once this answer is back, they have run, and the slices
    // still waiting are in too.
    runPageScript(flushSlicesScript());
    return web_->Find(wxString::FromUTF8(text), flags);
}

void CHeadlineListCtrl::runOnPage(std::string script)
{
    if (!loaded_) {
        pendingScripts_.push_back(std::move(script));
        return;
    }
    runScriptQuietly(script);
}

void CHeadlineListCtrl::onSysColourChanged(wxSysColourChangedEvent &event)
{
    event.Skip();
    followTheme();
}

void CHeadlineListCtrl::followTheme()
{
    const PagePalette palette = themePagePalette();
    if (web_ == nullptr || palette == pageModel().palette())
        return;
    // Pages written from now on are made in the new colours; the shown one takes them as a style sheet
    // of its own, so that neither its place nor its changes are lost.
    pageModel().setPalette(palette);
    runOnPage(styleSheetScript("zandrel-theme", pageModel().themeStyleSheet()));
}

void CHeadlineListCtrl::runLater(std::function<void()> work)
{
    later_.push_back(std::move(work));
    if (!laterTimer_.IsRunning())
        laterTimer_.StartOnce(1);
}

void CHeadlineListCtrl::onLaterTimer(wxTimerEvent &)
{
    if (later_.empty())
        return;
    std::function<void()> work = std::move(later_.front());
    later_.pop_front();
    // Nothing it throws leaves the event handler.
    runGuarded(work);
    if (!later_.empty())
        laterTimer_.StartOnce(1);
}

void CHeadlineListCtrl::onCharHook(wxKeyEvent &event)
{
    if (!isContextMenuKey(event)) {
        event.Skip();
        return;
    }
    showFocusedItemMenu();
}

void CHeadlineListCtrl::showFocusedItemMenu()
{
    runGuarded([this] {
        const std::optional<std::string> answer = runPageScript(focusedItemScript());
        const std::optional<FocusedPageItem> item = answer ? parseFocusedItem(*answer) : std::nullopt;
        if (!item)
            return;
        // At the focused link, as a keyboard user expects, not wherever the pointer was left.
        const wxPoint at = web_->ClientToScreen(wxPoint(item->x, item->y));
        ShowItemMenu(item->id, std::pair(at.x, at.y));
    });
}

void CHeadlineListCtrl::runScriptQuietly(const std::string &script)
{
    if (!runScriptWithoutAnswer(*web_, script))
        runPageScript(script);
}

void CHeadlineListCtrl::clearDocument()
{
    if (web_ != nullptr)
        setPage(pageModel().blankPage());
}

bool CHeadlineListCtrl::replaceElement(const std::string &id, const std::string &html)
{
    return changePage(replaceElementScript(id, html));
}

bool CHeadlineListCtrl::removeElement(const std::string &id, bool scrollFirst)
{
    return changePage(removeElementScript(id, scrollFirst));
}

void CHeadlineListCtrl::setLockLink(const std::string &id, const std::string &label, bool locked)
{
    changePage(lockLinkScript(id, label, locked));
}

void CHeadlineListCtrl::scrollToElement(const std::string &id)
{
    changePage(scrollIntoViewScript(id));
}

void CHeadlineListCtrl::popupMenu(int menuId, std::optional<std::pair<int, int>> screenPoint)
{
    std::unique_ptr<wxMenu> menu = buildContextMenu(menuId);
    const wxPoint at =
        screenPoint ? ScreenToClient(wxPoint(screenPoint->first, screenPoint->second)) : wxDefaultPosition;
    showPopupMenu(*this, *menu, at);
}

void CHeadlineListCtrl::openExternal(const std::string &url, unsigned request)
{
    if (!opener_)
        return;
    // The reply may come on another thread, even while the program ends: it touches nothing but the
    // target, which refuses posts once this window is gone.
    opener_(url, [target = endpoint_.target(), message = linkOpenedMessage(), request](bool opened) {
        target.post(message, request, opened ? 1 : 0);
    });
}

void CHeadlineListCtrl::tellUser(const std::string &message)
{
    showProgramMessage(wxGetTopLevelParent(this), message, loadString(kStrAppTitle), wxOK | wxICON_WARNING);
}

void CHeadlineListCtrl::onMessage(ZKMessageEvent &event)
{
    const zandrel::platform::Message &message = event.message();
    if (message.id == linkOpenedMessage())
        runGuarded([&] { linkOpened(static_cast<unsigned>(message.wParam), message.lParam != 0); });
}

void CHeadlineListCtrl::copyToClipboard(const std::string &text)
{
    if (clipboard_)
        clipboard_(text);
}

void CHeadlineListCtrl::forwardCommand(int id, long param)
{
    wxWindow *frame = wxGetTopLevelParent(this);
    if (frame == nullptr)
        return;
    auto *event = new wxCommandEvent(wxEVT_MENU, wxIdForCommand(id));
    event->SetExtraLong(param);
    wxQueueEvent(frame->GetEventHandler(), event);
}

void CHeadlineListCtrl::onBusyChanged(bool busy)
{
    SetCursor(busy ? wxCursor(wxCURSOR_WAIT) : wxNullCursor);
    if (web_ != nullptr)
        web_->SetCursor(busy ? wxCursor(wxCURSOR_WAIT) : wxNullCursor);
}

void CHeadlineListCtrl::runGuarded(const std::function<void()> &action)
{
    // Nothing may leave an event handler: database errors are shown to the user, others logged.
    try {
        action();
    } catch (const ZdbException &e) {
        wxLogError("Database error in the headline page: %s", toWxText(e.what()));
        showZdbException(wxGetTopLevelParent(this), e);
    } catch (const std::exception &e) {
        wxLogError("Headline page: %s", wxString::FromUTF8(e.what()));
    }
}

void CHeadlineListCtrl::onNavigating(wxWebViewEvent &event)
{
    const std::string url = event.GetURL().utf8_string();
    if (url == kBlankUrl || url == pageUrl_)
        return; // the program's own pages
    event.Veto();
    const bool user = startedByUser(url, event);
    // Out of the engine's callback before anything changes the page or runs a script.
    CallAfter([this, url, user] { runGuarded([&] { OnBeforeNavigate(url, user); }); });
}

void CHeadlineListCtrl::onNewWindow(wxWebViewEvent &event)
{
    const std::string url = event.GetURL().utf8_string();
    const bool user = startedByUser(url, event);
    CallAfter([this, url, user] { runGuarded([&] { OnNewWindow(url, user); }); });
}

bool CHeadlineListCtrl::startedByUser(const std::string &url, const wxWebViewEvent &event)
{
    // WebKit says (only a click or key press counts); where it cannot be asked, wx's navigation kind,
    // which tells a user's action from another only on some platforms.
    if (gestures_ && gestures_->active())
        return gestures_->take(url).value_or(false);
    return event.GetNavigationAction() != wxWEBVIEW_NAV_ACTION_OTHER;
}

void CHeadlineListCtrl::onLoaded(wxWebViewEvent &event)
{
    event.Skip();
    if (web_ == nullptr || event.GetURL().utf8_string() != pageUrl_)
        return;
    loaded_ = true;
    std::vector<std::string> scripts;
    scripts.swap(pendingScripts_);
    // In the order asked for; their answers were promised before the load.
    for (std::string &script : scripts) {
        runScriptQuietly(script);
        script = std::string();
    }
}

void CHeadlineListCtrl::onMenu(wxCommandEvent &event)
{
    bool handled = false;
    runGuarded([&] { handled = OnCommand(commandForWxId(event.GetId()), event.GetExtraLong()); });
    if (!handled)
        event.Skip();
}

void CHeadlineListCtrl::onFocus(wxFocusEvent &event)
{
    event.Skip();
    if (web_ != nullptr)
        web_->SetFocus(); // so that the keyboard reaches the page
}

void CHeadlineListCtrl::forgetPageFocus()
{
    // No link stays marked focused once the keyboard has gone to another control of the window. When the
    // window only lost the focus (another window, a menu of the page), the link keeps it for the return.
    GtkWidget *engine = GTK_WIDGET(web_->GetNativeBackend());
    GtkWidget *top = gtk_widget_get_toplevel(engine);
    if (!loaded_ || gtk_widget_has_focus(engine) || popupMenuOpen() || !GTK_IS_WINDOW(top) ||
        !gtk_window_is_active(GTK_WINDOW(top)))
        return;
    runScriptQuietly(blurFocusedElementScript());
}

void CHeadlineListCtrl::focusTheEngine()
{
    // wx puts a web view into a scrolled window and gives that the focus: the keys then went to the
    // scrolled window, which scrolls nothing (the engine scrolls its page itself), a screen reader heard an
    // unnamed scroll pane, and Tab stopped on it before the page's links. The engine's own widget takes
    // the focus instead, and tells wx when it gains it, as the scrolled window did.
    GtkWidget *engine = GTK_WIDGET(web_->GetNativeBackend());
    GtkWidget *outer = web_->m_widget;
    if (engine == nullptr || outer == engine)
        return;
    gtk_widget_set_can_focus(outer, FALSE);
    web_->m_focusWidget = engine;
    // What a screen reader hears as the keyboard enters the page: the pane's caption.
    if (AtkObject *accessible = gtk_widget_get_accessible(engine))
        atk_object_set_name(accessible, loadString(kStrCaptionHeadlines).c_str());
    // The scrolled window round it carries the same name; this panel only holds it.
    if (AtkObject *accessible = gtk_widget_get_accessible(outer))
        atk_object_set_name(accessible, loadString(kStrCaptionHeadlines).c_str());
    setAccessible(*this, AccessibleRole::Filler, wxString());
    g_signal_connect_after(engine, "focus-in-event", G_CALLBACK(onEngineFocusIn), this);
    g_signal_connect_after(engine, "focus-out-event", G_CALLBACK(onEngineFocusOut), this);
    // The engine takes every key it is given, the menu keys too (its own menu is off): those are the
    // item menu's, taken before the engine sees them.
    g_signal_connect(engine, "key-press-event", G_CALLBACK(onEngineKey), this);
}

gboolean CHeadlineListCtrl::onEngineFocusIn(GtkWidget *, GdkEvent *, gpointer data)
{
    static_cast<CHeadlineListCtrl *>(data)->web_->GTKHandleFocusIn();
    return FALSE;
}

gboolean CHeadlineListCtrl::onEngineKey(GtkWidget *, GdkEventKey *key, gpointer data)
{
    const bool shift = (key->state & GDK_SHIFT_MASK) != 0;
    if (key->keyval != GDK_KEY_Menu && !(key->keyval == GDK_KEY_F10 && shift))
        return FALSE;
    static_cast<CHeadlineListCtrl *>(data)->CallAfter(&CHeadlineListCtrl::showFocusedItemMenu);
    return TRUE;
}

gboolean CHeadlineListCtrl::onEngineFocusOut(GtkWidget *, GdkEvent *, gpointer data)
{
    // wx is not told of the loss: the control that takes the focus next tells it, and a loss told
    // here as well (while the toolkit moves the focus) left the main window inactive.
    static_cast<CHeadlineListCtrl *>(data)->CallAfter(&CHeadlineListCtrl::forgetPageFocus);
    return FALSE;
}
