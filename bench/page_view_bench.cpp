// Switching to a channel of 5,000 items in the real headline view (a wxWebView on WebKitGTK; run it under a
// display, e.g. xvfb-run): how long the switch holds the window, when the page with the first screen of
// headlines has loaded, and when the whole page is laid out: every item has its place, the first screen's
// and the last groups' items built, each other group of items an empty block as high as its items will be
// (a group is built when it comes near the view). Then: how long a jump to the page's middle takes until
// no empty group shows, and one to the page's end until the last item shows, and how long building every
// group takes (what a search for text every item holds costs). Against a bare view in the same run: the same
// view given the whole page as one document, built beforehand (WebKit's own time for it). The markup of every
// item, built without a view, shows the program's own share. Those figures are taken with the background
// build off; with it on (as the program runs), the time until every group is built in the background and
// the longest gap between two of the page's frames meanwhile (what scrolling and input may wait for), against
// the longest gap of the same page idle.
//
//   page_view_bench [--items=N] [--rounds=N]
#include "bench/bench_support.h"
#include "bench/big_channel.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "ui/headline_list_ctrl.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// The view, with its document writer at hand for the bare run.
class BenchView : public CHeadlineListCtrl {
public:
    using CHeadlineListCtrl::CHeadlineListCtrl;
    using CHeadlineListCtrl::writeDocument;
};

// A timer on the window's thread ticking every few milliseconds: the longest time between two of its ticks
// since the last reset is the longest the thread was held (by the page's build, or anything else it ran),
// what input and the window's own drawing wait for.
class TickWatch : public wxTimer {
public:
    void start()
    {
        longest_ = 0;
        last_ = Clock::now();
        Start(kTickMs);
    }
    // The longest gap between two ticks, or since the last tick, in ms.
    double stop()
    {
        Stop();
        Notify();
        return longest_;
    }
    void Notify() override
    {
        const auto now = Clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }

private:
    static constexpr int kTickMs = 5;
    Clock::time_point last_;
    double longest_ = 0;
};

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Runs the event loop until the condition holds (60 s at most). Between two looks it sleeps till an event
// comes (or 5 ms pass), as the program's own loop does: a loop that keeps polling would take a processor
// from the page's processes and the display, which share them with this one, and the figures would show
// the benchmark's own cost.
void pumpUntil(const std::function<bool()> &done)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    const guint wake = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && Clock::now() < end) {
        g_main_context_iteration(nullptr, TRUE);
        wxTheApp->Yield(true);
    }
    g_source_remove(wake);
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char **argv)
{
    int items = 5000;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--items=", 0) == 0)
            items = std::max(1, std::atoi(arg.c_str() + 8));
        else if (arg.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        else {
            std::fprintf(stderr, "usage: page_view_bench [--items=N] [--rounds=N] (under a display)\n");
            return 2;
        }
    }
    // The page is drawn as the program draws it, without compositing (a value set by the caller stays).
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display: run it under xvfb-run\n");
        return 1;
    }
    int status = 0;
    {
        zandrel::test::TempHome home;
        Zdb db((home.home() / "zandrel.db").string());
        db.recreate();
        const channel_id_t cid = bench::makeBigChannel(db, items);
        auto *frame = new wxFrame(nullptr, wxID_ANY, "headlines", wxPoint(0, 0), wxSize(900, 700));
        HeadlinePageModel model;
        model.setStyle({"sans-serif", "small", true, 0xCCFFFF});
        auto *view = new BenchView(model);
        view->Create(frame, wxDefaultPosition, frame->GetClientSize());
        view->Attach(&db, nullptr);
        frame->Show();
        pumpUntil([&] { return view->isPageLoaded(); });
        const std::string count = "document.querySelectorAll('div[id^=\"iid:\"]').length";
        const std::string all = std::to_string(items);
        const std::string lastShown =
            "(function(){var a=document.querySelectorAll('div[id^=\"iid:\"]');var "
            "e=a[a.length-1];if(!e)return 0;"
            "var r=e.getBoundingClientRect();return r.height>0&&r.bottom<=innerHeight+1&&r.top>=0?1:0;})()";
        // Every group asked for and filled: the page's background build tells it.
        const std::string built =
            "window.zandrelBuilt&&window.zandrelFilling&&!window.zandrelFilling.length?1:0";
        const std::string lastBuilt = "(function(){var g=document.body.lastElementChild;"
                                      "return g&&g.id&&g.id.indexOf('iid:')==0||g&&g.firstChild?1:0;})()";

        const std::string middleShown = "(function(){var gs=document.querySelectorAll('div.items:empty');"
                                        "for(var i=0;i<gs.length;i++){var r=gs[i].getBoundingClientRect();"
                                        "if(r.bottom>0&&r.top<innerHeight)return 0;}return 1;})()";

        // The longest gap between two frames of the page since it was last reset, in ms; and the longest turn
        // of the page's group filler (its items put in and laid out), wrapped once the first fill made it.
        const std::string watchFrames =
            "(function(){window.zbGap=0;window.zbFill=0;window.zbFrames=0;window.zbOver=0;var "
            "l=performance.now();var w=function(){"
            "var o=window.zandrelFill;if(!o||o.zbWrapped)return;window.zandrelFill=function(g,a){"
            "var s=performance.now();o(g,a);window.zbFill=Math.max(window.zbFill,performance.now()-s);};"
            "window.zandrelFill.zbWrapped=1;};w();var f=function(){var n=performance.now();"
            "if(n-l>window.zbGap)window.zbGap=n-l;if(n-l>50)window.zbOver++;window.zbFrames++;l=n;w();"
            "requestAnimationFrame(f);};"
            "requestAnimationFrame(f);return 1;})()";
        const auto longestGap = [&] {
            return std::atof(view->runPageScript("window.zbGap.toFixed(1)").value_or("0").c_str());
        };

        std::vector<double> held, first, whole, middle, end, every, bareFirst, bareWhole, markup;
        std::vector<double> backFirst, background, backGap, backFill, idleGap, backHeld, idleHeld, backFrames,
            backOver;
        TickWatch ticks;
        for (int round = 0; round < rounds; ++round) {
            // As the program runs: the groups built in the background after the first screen.
            view->setBackgroundBuild(true);
            view->Clear();
            pumpUntil([&] { return view->isPageLoaded(); });
            auto begin = Clock::now();
            view->ShowChannel(cid);
            pumpUntil([&] { return view->isPageLoaded(); });
            backFirst.push_back(msSince(begin));
            view->runPageScript(watchFrames);
            ticks.start();
            // Asked seldom, and only what the page keeps at hand (a question over the whole page would run
            // in the page's frames and count as the build's cost); the items are counted once it is done.
            auto asked = Clock::now();
            pumpUntil([&] {
                if (Clock::now() - asked < std::chrono::milliseconds(50))
                    return false;
                asked = Clock::now();
                return view->runPageScript(built).value_or("") == "1";
            });
            background.push_back(msSince(begin));
            backHeld.push_back(ticks.stop());
            backGap.push_back(longestGap());
            backFill.push_back(
                std::atof(view->runPageScript("window.zbFill.toFixed(1)").value_or("0").c_str()));
            backFrames.push_back(std::atof(view->runPageScript("window.zbFrames").value_or("0").c_str()));
            backOver.push_back(std::atof(view->runPageScript("window.zbOver").value_or("0").c_str()));
            if (view->runPageScript(count).value_or("") != all) {
                std::fprintf(stderr, "the background build left items out\n");
                status = 1;
            }
            view->runPageScript("window.zbGap=0;1");
            ticks.start();
            const auto idleEnd = Clock::now() + std::chrono::seconds(1);
            pumpUntil([&] { return Clock::now() >= idleEnd; });
            idleHeld.push_back(ticks.stop());
            idleGap.push_back(longestGap());

            // The groups built only near the view.
            view->setBackgroundBuild(false);
            view->Clear();
            pumpUntil([&] { return view->isPageLoaded(); });
            auto start = Clock::now();
            view->ShowChannel(cid);
            held.push_back(msSince(start));
            pumpUntil([&] { return view->isPageLoaded(); });
            first.push_back(msSince(start));
            pumpUntil([&] { return view->runPageScript(lastBuilt).value_or("") == "1"; });
            view->runPageScript("document.body.offsetHeight");
            whole.push_back(msSince(start));

            // The view jumps to the page's middle (as a drag of the scroll bar's thumb does): until no empty
            // group shows in it.
            start = Clock::now();
            view->runPageScript("window.scrollTo(0,document.body.scrollHeight/2);1");
            pumpUntil([&] { return view->runPageScript(middleShown).value_or("") == "1"; });
            middle.push_back(msSince(start));

            // The view jumps to the page's end (as the End key does): until the last item shows.
            start = Clock::now();
            view->runPageScript("window.scrollTo(0,document.body.scrollHeight);1");
            pumpUntil([&] { return view->runPageScript(lastShown).value_or("") == "1"; });
            end.push_back(msSince(start));

            start = Clock::now();
            view->revealAll();
            pumpUntil([&] { return view->runPageScript(count).value_or("") == all; });
            view->runPageScript("document.body.offsetHeight");
            every.push_back(msSince(start));

            // The bare view: the whole page, built beforehand, as one document.
            HeadlinePageModel bare;
            bare.setStyle({"sans-serif", "small", true, 0xCCFFFF});
            start = Clock::now();
            bare.buildPageParts(db, cid);
            markup.push_back(msSince(start));
            const std::string page = bare.buildPage(db, cid);
            view->Clear();
            pumpUntil([&] { return view->isPageLoaded(); });
            start = Clock::now();
            view->writeDocument(page);
            pumpUntil([&] { return view->isPageLoaded(); });
            bareFirst.push_back(msSince(start));
            view->runPageScript("document.body.offsetHeight");
            bareWhole.push_back(msSince(start));
        }
        std::printf("switching to a channel of %d items in the headline view, median of %d rounds\n\n", items,
                    rounds);
        std::printf("%-40s %10s %10s\n", "", "zandrel ms", "bare ms");
        std::printf("%-40s %10.1f %10s\n", "the switch holds the window", median(held), "");
        std::printf("%-40s %10.1f %10.1f\n", "first screen of headlines loaded", median(first),
                    median(bareFirst));
        std::printf("%-40s %10.1f %10.1f\n", "whole page laid out (far groups empty)", median(whole),
                    median(bareWhole));
        std::printf("%-40s %10.1f %10s\n", "then: jump to the middle, its items shown", median(middle), "");
        std::printf("%-40s %10.1f %10s\n", "then: jump to the end, last item shown", median(end), "");
        std::printf("%-40s %10.1f %10s\n", "then: every group built and laid out", median(every), "");
        std::printf("%-40s %10.1f %10s\n", "(of which the markup of every item)", median(markup), "");
        std::printf("(bare: the same view given the whole page, built beforehand, as one document)\n\n");
        std::printf("with the background build (as the program runs):\n");
        std::printf("%-40s %10.1f\n", "first screen of headlines loaded", median(backFirst));
        std::printf("%-40s %10.1f\n", "every group built (background)", median(background));
        std::printf("%-40s %10.1f\n", "longest frame gap meanwhile", median(backGap));
        std::printf("%-40s %10.1f\n", "frames meanwhile", median(backFrames));
        std::printf("%-40s %10.1f\n", "of them after a gap over 50 ms", median(backOver));
        std::printf("%-40s %10.1f\n", "longest fill turn of the page meanwhile", median(backFill));
        std::printf("%-40s %10.1f\n", "longest frame gap, page idle 1 s", median(idleGap));
        std::printf("%-40s %10.1f\n", "window thread held longest, building", median(backHeld));
        std::printf("%-40s %10.1f\n", "window thread held longest, idle 1 s", median(idleHeld));
        std::printf("(held: the longest gap between two ticks of a 5 ms timer on the window's thread)\n");
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxEntryCleanup();
    return status;
}
