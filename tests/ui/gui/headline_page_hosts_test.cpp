// What the headline page's pictures may reach: the page's web engine loads nothing from the network
// itself (every picture is named by the program's own address and fetched by the program), images named
// by a feed on a public host never make the program ask the user's own machine (the sanitiser drops
// literal local addresses, the transfer refuses a name that resolves to one, and the page's content
// policy blocks any other address that got into the page), a feed on a local host shows its own images,
// and every image goes through the proxy of the preferences, followed when it changes.
#include "ui/headline_list_ctrl.h"

#include "engine/downloader.h"
#include "engine/prefs.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/unset_environment.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/logic/headline_fixtures.h"
#include "ui/res/html_resources.h"
#include "ui/webkit_view.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <webkit2/webkit2.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/webview.h>

namespace {

using namespace std::chrono_literals;
using zandrel::test::LocalHttpServer;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;
using zandrel::test::RecordingObserver;
using zandrel::test::TempLibrary;

// Answers every path with a picture, and remembers the paths asked for (as a proxy sees them: whole
// addresses).
class PictureServer {
public:
    PictureServer()
    {
        const std::string png = zandrel::test::readFile(ZANDREL_TEST_DATA "/images/png_valid.png");
        server_.server().Get(".*", [this, png](const httplib::Request &request, httplib::Response &response) {
            {
                std::lock_guard lock(mutex_);
                asked_.insert(request.path);
            }
            response.set_content(png, "image/png");
        });
    }

    std::string url(const std::string &path) const { return server_.url(path); }
    int port() const { return server_.port(); }
    int requests() const { return server_.totalHits(); }
    bool asked(const std::string &path) const
    {
        std::lock_guard lock(mutex_);
        return asked_.count(path) != 0;
    }

private:
    LocalHttpServer server_;
    mutable std::mutex mutex_;
    std::set<std::string> asked_;
};

class HeadlinePageHosts : public testing::Test {
protected:
    void open(HeadlinePageModel model)
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "headlines", wxPoint(0, 0), wxSize(900, 700));
        ctrl_ = new CHeadlineListCtrl(std::move(model));
        ASSERT_TRUE(ctrl_->Create(frame_, wxDefaultPosition, frame_->GetClientSize()));
        ctrl_->Attach(&library_.db(), &observer_);
        frame_->Show();
        ASSERT_TRUE(pumpUntil([this] { return ctrl_->isPageLoaded(); }, 20s));
    }

    ~HeadlinePageHosts() override
    {
        zandrel::Downloader::setResolveList({});
        if (frame_ != nullptr)
            frame_->Destroy();
        pumpUntil([] { return false; }, 50ms);
        Prefs::instance().loadFrom({});
    }

    // Shows the channel and waits until the page and its pictures had their time to load.
    void show()
    {
        ctrl_->ShowChannel(library_.channel());
        ASSERT_TRUE(pumpUntil([this] { return ctrl_->isPageLoaded(); }, 20s));
        pumpUntil([] { return false; }, 1500ms);
    }

    void setChannelUrl(const std::string &url)
    {
        ZdbChannel channel;
        ASSERT_TRUE(library_.db().get_channel(library_.channel(), channel));
        channel.set_url(url);
        library_.db().update(channel);
    }

    void useProxy(const PictureServer &proxy)
    {
        Prefs::instance().setProxyUrl("127.0.0.1:" + std::to_string(proxy.port()));
        Prefs::instance().setProxyType(ProxySettings::http);
        Prefs::instance().setUseProxy(true);
    }

    // Every address the page's web engine starts to load, from now on.
    void watchEngineLoads()
    {
        WebKitWebView *view = webKitViewOf(*ctrl_->webView());
        ASSERT_NE(view, nullptr);
        g_signal_connect(view, "resource-load-started", G_CALLBACK(&HeadlinePageHosts::onLoadStarted),
                         &loads_);
    }

    static void onLoadStarted(WebKitWebView *, WebKitWebResource *, WebKitURIRequest *request, gpointer data)
    {
        static_cast<std::vector<std::string> *>(data)->push_back(webkit_uri_request_get_uri(request));
    }

    // The page's pictures that the engine has shown (loaded and decoded), in page order, as "1" or "0".
    std::string picturesShown()
    {
        return ctrl_
            ->runPageScript("Array.from(document.querySelectorAll('img'))"
                            ".map(i => i.complete && i.naturalWidth > 0 ? '1' : '0').join('')")
            .value_or("?");
    }

    TempLibrary library_;
    std::vector<std::string> loads_;
    RecordingObserver observer_{&library_.db()};
    wxFrame *frame_ = nullptr;
    CHeadlineListCtrl *ctrl_ = nullptr;
};

TEST_F(HeadlinePageHosts, ImagesOnTheUsersOwnMachineGetNoRequestUnlessTheFeedIsThere)
{
    PictureServer local;
    const std::string port = std::to_string(local.port());
    std::string pictures;
    for (const std::string host : {"127.0.0.1", "0x7f000001", "2130706433", "0177.0.0.1", "127.1",
                                   "localhost", "localhost.", "[::ffff:127.0.0.1]", "[::1]"})
        pictures += "<img src=\"http://" + host + ":" + port + "/named.png\">";
    pictures += "<img src=\"//127.0.0.1:" + port + "/protocol-relative.png\"><img src=\"/relative.png\">";
    library_.addItem("Pictures", 1000, local.url("/story.html"), "<p>" + pictures + "</p>");

    // The real page template around an item template of the program's own that names a local image
    // itself: the page's content policy is the second wall.
    std::string itemTemplate = loadHtmlResource(kHtmlHeadlineItem);
    itemTemplate += "<img id=\"raw\" src=\"" + local.url("/raw.png") + "\">";
    HeadlinePageModel model(loadHtmlResource(kHtmlHeadlinePage), itemTemplate,
                            {std::make_shared<zandrel::IPPFixRelLinks>()});
    model.setStyle({"sans-serif", "small", true, 0xCCFFFF});
    open(std::move(model));
    show();
    EXPECT_EQ(ctrl_->runPageScript("document.querySelectorAll('img').length"), "12");
    EXPECT_EQ(local.requests(), 0);

    // A feed fetched from this machine shows its pictures through the program's road: the same page now
    // asks for them, which also shows that the test would see a request. The template's own address is
    // still blocked: the page's content policy allows the program's picture addresses only.
    setChannelUrl(local.url("/feed.xml"));
    show();
    EXPECT_TRUE(pumpUntil([&] { return local.asked("/named.png") && local.asked("/relative.png"); }, 20s));
    // Shown: the pictures named by an address of the server (it listens on 127.0.0.1 only, which "[::1]"
    // does not reach), the protocol-relative and the relative one; never the template's own.
    const auto shown = [this](const std::string &pictures) {
        return pictures.size() == 12 && pictures.substr(0, 5) == "11111" && pictures.substr(9) == "110";
    };
    EXPECT_TRUE(pumpUntil([&] { return shown(picturesShown()); }, 20s)) << picturesShown();
    EXPECT_FALSE(local.asked("/raw.png"));
}

// A public-looking name that resolves to this machine: the sanitiser keeps the picture (the name is
// public as written), the program's transfer refuses the address it would connect to, and the page's
// engine itself asks the network for nothing. A feed fetched from this machine does not get it either:
// its exception covers its own host and port as its address names them, not another name that happens
// to reach the same server.
TEST_F(HeadlinePageHosts, ANameThatResolvesToThisMachineGetsNoRequestAndTheEngineLoadsNothingItself)
{
    PictureServer local;
    const std::string port = std::to_string(local.port());
    zandrel::Downloader::setResolveList(
        {"pictures.example:" + port + ":127.0.0.1", "www.pictures.example:" + port + ":127.0.0.1"});
    library_.addItem("Pictures", 1000, "http://news.example/story.html",
                     "<p><img src=\"http://pictures.example:" + port +
                         "/admin?x=1\">"
                         "<img src=\"http://www.pictures.example:" +
                         port + "/second.png\"></p>");
    HeadlinePageModel model;
    model.setStyle({"sans-serif", "small", true, 0xCCFFFF});
    open(std::move(model));
    watchEngineLoads();
    show();
    EXPECT_EQ(ctrl_->runPageScript("document.querySelectorAll('img[src^=\"zandrel-image:\"]').length"), "2");
    EXPECT_EQ(picturesShown(), "00");
    EXPECT_EQ(local.requests(), 0);

    setChannelUrl(local.url("/feed.xml"));
    show();
    pumpFor(1s);
    EXPECT_EQ(picturesShown(), "00");
    EXPECT_EQ(local.requests(), 0);

    ASSERT_FALSE(loads_.empty());
    for (const std::string &uri : loads_)
        EXPECT_TRUE(uri.starts_with("zandrel-image:") || uri.starts_with("about:")) << uri;
}

TEST_F(HeadlinePageHosts, PicturesGoThroughTheProxyOfThePreferencesAndFollowItsChanges)
{
    // The test runner exempts every host from proxies; this test needs its proxy.
    const zandrel::test::UnsetEnvironment exemptions({"no_proxy", "NO_PROXY"});
    PictureServer first;
    PictureServer second;
    library_.addItem("One", 1000, "http://news.example/1", "<img src=\"http://img.example/one.png\">");
    useProxy(first);
    HeadlinePageModel model;
    model.setStyle({"sans-serif", "small", true, 0xCCFFFF});
    open(std::move(model));
    show();
    EXPECT_TRUE(pumpUntil([&] { return first.asked("http://img.example/one.png"); }, 20s))
        << "the page's picture went around the proxy";

    useProxy(second);
    library_.addItem("Two", 2000, "http://news.example/2", "<img src=\"http://img.example/two.png\">");
    show();
    EXPECT_TRUE(pumpUntil([&] { return second.asked("http://img.example/two.png"); }, 20s));
    EXPECT_FALSE(first.asked("http://img.example/two.png"));
}

} // namespace
