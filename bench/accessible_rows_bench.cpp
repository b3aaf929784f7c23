// The channel list of 50,000 channels with a screen reader on it: what the rows' accessible objects cost
// the window. A reload of the list and a change of the selection with no row asked for by the bus (the
// list as it was before it had accessible rows, but for the row index), with the rows of one screen asked
// for (what a screen reader asks), and with every row asked for (a client that walked the whole list),
// and the memory the objects of every row hold. Run it under a display, e.g. xvfb-run.
//
//   accessible_rows_bench [--channels=N] [--rounds=N]
#include "bench/bench_support.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "tests/support/null_observer.h"
#include "tests/support/temp_home.h"
#include "ui/channel_list_ctrl.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Asks the bus's questions of the first `rows` rows: the object and its name.
void askRows(CChannelListCtrl &list, int rows)
{
    AtkObject *accessible = gtk_widget_get_accessible(list.GetHandle());
    const int own = atk_object_get_n_accessible_children(accessible) - static_cast<int>(list.rows().size());
    for (int row = 0; row < rows; ++row) {
        AtkObject *child = atk_object_ref_accessible_child(accessible, own + row);
        if (child == nullptr)
            continue;
        atk_object_get_name(child);
        g_object_unref(child);
    }
}

struct Figures {
    double reload = 0;
    double select = 0;
};

Figures measure(CChannelListCtrl &list, const std::vector<channel_id_t> &order, int rounds)
{
    std::vector<double> reloads;
    std::vector<double> selects;
    for (int round = 0; round < rounds; ++round) {
        // Each with what it queued for the bus (told once the window's events are done).
        auto start = Clock::now();
        list.Refresh();
        wxTheApp->ProcessPendingEvents();
        reloads.push_back(msSince(start));
        start = Clock::now();
        list.SelectChannel(order[static_cast<std::size_t>(round) % order.size()]);
        wxTheApp->ProcessPendingEvents();
        selects.push_back(msSince(start));
    }
    return {median(reloads), median(selects)};
}

} // namespace

int main(int argc, char **argv)
{
    int channels = 50000;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--channels=", 0) == 0)
            channels = std::max(1, std::atoi(arg.c_str() + 11));
        else if (arg.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        else {
            std::fprintf(stderr,
                         "usage: accessible_rows_bench [--channels=N] [--rounds=N] (under a display)\n");
            return 2;
        }
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display: run it under xvfb-run\n");
        return 1;
    }
    {
        zandrel::test::TempHome home;
        Zdb db((home.home() / "zandrel.db").string());
        db.recreate();
        std::vector<channel_id_t> order;
        {
            ZdbTransaction transaction(db);
            for (int n = 0; n < channels; ++n)
                order.push_back(db.add_new_channel("Channel " + std::to_string(n),
                                                   "http://127.0.0.1/" + std::to_string(n) + ".xml"));
            transaction.commit();
        }
        zandrel::test::NullObserver observer;
        auto *frame = new wxFrame(nullptr, wxID_ANY, "channels", wxPoint(0, 0), wxSize(400, 700));
        auto *list = new CChannelListCtrl();
        list->Create(frame, wxID_ANY);
        list->Attach(&db, &observer);
        frame->Show();
        list->Refresh();
        wxTheApp->Yield(true);

        const Figures none = measure(*list, order, rounds);
        constexpr int kScreen = 30;
        askRows(*list, kScreen);
        const Figures screen = measure(*list, order, rounds);
        const long before = bench::peakRssKiB();
        auto start = Clock::now();
        askRows(*list, channels);
        const double askAll = msSince(start);
        const long after = bench::peakRssKiB();
        const Figures all = measure(*list, order, rounds);

        std::printf("the channel list of %d channels, median of %d rounds\n\n", channels, rounds);
        std::printf("%-34s %12s %12s\n", "rows asked for by the bus", "reload ms", "select ms");
        std::printf("%-34s %12.1f %12.2f\n", "none (baseline)", none.reload, none.select);
        std::printf("%-34s %12.1f %12.2f\n", "one screen (30)", screen.reload, screen.select);
        std::printf("%-34s %12.1f %12.2f\n", "every row", all.reload, all.select);
        std::printf("\nasking for every row once: %.0f ms; peak memory grew by %ld KiB (%.0f bytes a row)\n",
                    askAll, after - before, (after - before) * 1024.0 / channels);
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxEntryCleanup();
    return 0;
}
