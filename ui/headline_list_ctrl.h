#pragma once
// The headline view's window: a web view (WebKitGTK through wxWebView) showing the page that HeadlineUi
// builds. It supplies the page surface: whole pages are set as HTML, single elements are changed in
// place by scripts the program runs, and only after the page has loaded (a change asked for earlier
// waits for the load). The page's own script markup is switched off.
//
// Every navigation the page starts is intercepted before it happens and cancelled (only "about:blank"
// loads); the link's command then runs on the next turn of the event loop, outside the web engine's
// callback. New-window requests are handled the same way and never open a window.
//
// The page's images go through the proxy of the preferences, as the program's own transfers do; a change
// of the preferences is taken before the next page is written.
//
// Commands reach the control as wxEVT_MENU events whose id is wxIdForCommand(command) (ui/menu_builder.h):
// from its own context menus, and from the frame for the headline pane's tool bar.

#include "platform/post_target.h"
#include "ui/logic/headline_ui.h"
#include "ui/webkit_navigation.h"
#include "ui/webkit_page_messages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>

#include <deque>

class wxWebView;
class ZKMessageEvent;
class wxWebViewEvent;

class CHeadlineListCtrl : public wxPanel, public HeadlineUi {
public:
    // Hands an allowed address to the system's browser or mail program and calls reply, on any thread,
    // with whether it was opened (openUrlAndWait on a thread of its own unless replaced).
    using LinkOpener = std::function<void(const std::string &url, std::function<void(bool opened)> reply)>;
    // Puts text on the clipboard (the system clipboard unless replaced).
    using ClipboardWriter = std::function<void(const std::string &text)>;

    CHeadlineListCtrl();
    explicit CHeadlineListCtrl(HeadlinePageModel model);
    ~CHeadlineListCtrl() override;

    // Creates the window and its web view (control id 101) with a blank page.
    bool Create(wxWindow *parent, const wxPoint &pos = wxDefaultPosition, const wxSize &size = wxDefaultSize);

    void setLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }
    void setClipboardWriter(ClipboardWriter writer) { clipboard_ = std::move(writer); }

    wxWebView *webView() const { return web_; }
    // True once the page last set has finished loading.
    bool isPageLoaded() const { return loaded_; }
    // Whether the page's own scripts were switched off.
    bool pageScriptsDisabled() const { return scriptsDisabled_; }
    // Runs a script in the loaded page and gives its result as text; nothing when the page has not
    // loaded yet or the script failed.
    std::optional<std::string> runPageScript(const std::string &script);
    // Searches the page as wxWebView::Find does, once every group of items that holds the text is built
    // (groups are otherwise built only as they come near the view).
    long findInPage(const std::string &text, int flags = 0);
    // Whether pages shown from now on build their groups of items in the background too (on unless
    // switched off), not only as they come near the view.
    void setBackgroundBuild(bool on) { backgroundBuild_ = on; }

protected:
    void writeDocument(const std::string &page) override;
    bool watchGroups(std::uint64_t page) override;
    void fillGroup(const std::string &id, std::vector<std::string> slices) override;
    void runLater(std::function<void()> work) override;
    void clearDocument() override;
    bool replaceElement(const std::string &id, const std::string &html) override;
    bool removeElement(const std::string &id, bool scrollFirst) override;
    void setLockLink(const std::string &id, const std::string &label, bool locked) override;
    void scrollToElement(const std::string &id) override;
    void popupMenu(int menuId, std::optional<std::pair<int, int>> screenPoint) override;
    void openExternal(const std::string &url, unsigned request) override;
    void tellUser(const std::string &message) override;
    void copyToClipboard(const std::string &text) override;
    void forwardCommand(int id, long param) override;
    void onBusyChanged(bool busy) override;

private:
    void setPage(const std::string &html);
    // Gives the web engine the preferences' proxy when it changed since the last page.
    void followProxySettings();
    // Gives the shown page the theme's colours when the desktop's theme changed.
    void followTheme();
    // Runs a script that changes the page, once the page is there.
    void runOnPage(std::string script);
    // Runs the script now when the page has loaded, else when it has; true when it ran (or will) and
    // answered 1.
    bool changePage(const std::string &script);
    // Runs a script whose answer is not wanted straight through the engine (wx's way otherwise).
    void runScriptQuietly(const std::string &script);
    void runGuarded(const std::function<void()> &action);

    void onNavigating(wxWebViewEvent &event);
    void onNewWindow(wxWebViewEvent &event);
    void onLoaded(wxWebViewEvent &event);
    void onMenu(wxCommandEvent &event);
    void onFocus(wxFocusEvent &event);
    // The engine's widget, not the scrolled window round it, takes the keyboard focus.
    void focusTheEngine();
    // The page's focused link gives the focus up when the keyboard went elsewhere in the window.
    void forgetPageFocus();
    // The engine's widget gained or lost the focus (GTK signal handlers; data: this control).
    static int onEngineFocusIn(struct _GtkWidget *widget, union _GdkEvent *event, void *data);
    static int onEngineFocusOut(struct _GtkWidget *widget, union _GdkEvent *event, void *data);
    static int onEngineKey(struct _GtkWidget *widget, struct _GdkEventKey *key, void *data);
    // The item menu of the item that holds the focus (or is in view), at its focused link.
    void showFocusedItemMenu();
    void onSysColourChanged(wxSysColourChangedEvent &event);
    // The Menu key and Shift+F10 in the page: the menu of the item that holds the focus (or is in view).
    void onCharHook(wxKeyEvent &event);
    void onMessage(ZKMessageEvent &event);
    void onLaterTimer(wxTimerEvent &event);
    // A request of the page's group watch: "<page>:<group>".
    void onPageMessage(const std::string &text);

    // Whether a navigation the page is about to make was started by the user.
    bool startedByUser(const std::string &url, const wxWebViewEvent &event);

    wxWebView *web_ = nullptr;
    std::unique_ptr<WebKitNavigationGestures> gestures_;
    std::unique_ptr<WebKitPageMessages> pageMessages_;
    bool loaded_ = false;
    unsigned pageNumber_ = 0;
    std::string pageUrl_;
    bool scriptsDisabled_ = false;
    bool backgroundBuild_ = true;
    // The proxy the web engine was last given (nothing: the system's); unset before the first.
    std::optional<std::optional<std::string>> proxyGiven_;
    std::vector<std::string> pendingScripts_;
    LinkOpener opener_;
    ClipboardWriter clipboard_;
    // Work asked to run later, one piece per timer tick: between two ticks the event loop paints and
    // takes input (work queued as pending events would all run in one go).
    std::deque<std::function<void()>> later_;
    wxTimer laterTimer_;
    // The openers' answers come back through here (last member: closed first).
    zandrel::platform::PostEndpoint endpoint_;
};
