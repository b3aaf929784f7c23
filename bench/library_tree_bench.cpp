// The library tree filled at start, as the window fills it: the counts it keeps read from the database
// (every channel's count and every link, each folder's count summed from them) and the rows it inserts (the
// top level and the folders stored open; a collapsed folder gets its rows when it is expanded), against a
// bare read of the same counts and links with SQLite alone (what any count of the folders must read). Then
// the real tree (CLibraryTree, wxTreeCtrl) filled in a window when a display is there (run it under
// xvfb-run), and one collapsed folder expanded. Three libraries of the same channels, their counts counted:
//
//   40 folders     the channels in 40 folders, 10 under each of 4 top folders (as refresh_bench's)
//   imported       the same, each channel also linked into its top folder (an imported outline's links)
//   2,000 folders  the channels in 2,000 folders, 50 under each of 40 top folders, one of them stored open
//
//   library_tree_bench [--channels=N] [--rounds=N]
#include "bench/bench_support.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "tests/support/null_observer.h"
#include "tests/support/temp_home.h"
#include "ui/library_tree.h"
#include "ui/logic/library_tree_model.h"

#include <sqlite3.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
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

struct Shape {
    const char *name;
    int tops;
    int subs;
    bool linkToTop;
};

// Makes the library; the first top folder of the many-folder shape is stored open. Every channel's count
// and every folder's count is counted, as in a library the window has shown before.
void makeLibrary(Zdb &db, const Shape &shape, int channels)
{
    db.recreate();
    ZdbTransaction transaction(db);
    std::vector<folder_id_t> tops;
    std::vector<folder_id_t> folders;
    for (int top = 0; top < shape.tops; ++top) {
        tops.push_back(db.add_folder(-1, "Top " + std::to_string(top)));
        for (int sub = 0; sub < shape.subs; ++sub)
            folders.push_back(
                db.add_folder(tops.back(), "Folder " + std::to_string(top) + "." + std::to_string(sub)));
    }
    std::vector<std::vector<channel_id_t>> members(folders.size());
    std::vector<std::vector<channel_id_t>> topMembers(tops.size());
    for (int i = 0; i < channels; ++i) {
        const channel_id_t cid =
            db.add_new_channel("Channel " + std::to_string(i), "http://127.0.0.1/" + std::to_string(i));
        const std::size_t at = static_cast<std::size_t>(i) % folders.size();
        members[at].push_back(cid);
        topMembers[at / static_cast<std::size_t>(shape.subs)].push_back(cid);
    }
    for (std::size_t f = 0; f < folders.size(); ++f)
        db.add_folder_channels(folders[f], members[f]);
    if (shape.linkToTop)
        for (std::size_t t = 0; t < tops.size(); ++t)
            db.add_folder_channels(tops[t], topMembers[t]);
    // Counted caches: each channel holds a number of undeleted items.
    sqlite3_exec(db.get_handle(), "UPDATE channels SET num_items = cid % 50", nullptr, nullptr, nullptr);
    transaction.commit();
    db.refresh_all_folder_counts();
    db.refresh_item_total();
    if (shape.tops > 4)
        db.set_expanded(tops.front(), true);
}

// What any count of the folders reads: every channel's count and every link, with SQLite alone.
double bareRead(const std::string &path)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    const auto start = Clock::now();
    long long sum = 0;
    for (const char *sql :
         {"SELECT cid, num_items FROM channels INDEXED BY channels_tail_ix",
          "SELECT cid, fid FROM folder_channels", "SELECT fid, name, lineage FROM folders"}) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sum += sqlite3_column_int64(stmt, 1);
        sqlite3_finalize(stmt);
    }
    const double ms = msSince(start);
    sqlite3_close(handle);
    return sum < 0 ? -1 : ms;
}

struct Figures {
    double model = 0;
    double bare = 0;
    double window = -1;
    double expand = -1;
    std::size_t rows = 0;
};

Figures measure(const Shape &shape, int channels, int rounds, bool display)
{
    zandrel::test::TempHome home;
    const std::string path = (home.home() / "zandrel.db").string();
    Zdb db(path);
    makeLibrary(db, shape, channels);
    std::vector<double> model;
    std::vector<double> bare;
    std::vector<double> window;
    std::vector<double> expand;
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(bareRead(path));
        // A connection as fresh as the window's at start.
        Zdb fresh(path);
        fresh.open();
        const auto start = Clock::now();
        LibraryCounts counts;
        counts.load(fresh);
        counts.rootNode();
        const LibraryTreeFill fill = libraryTreeFill(counts, -1);
        model.push_back(msSince(start));
        figures.rows = fill.nodes.size() + 1;
    }
    if (display) {
        zandrel::test::NullObserver observer;
        auto *frame = new wxFrame(nullptr, wxID_ANY, "library", wxPoint(0, 0), wxSize(300, 700));
        for (int round = 0; round < rounds; ++round) {
            Zdb fresh(path);
            fresh.open();
            auto *tree = new CLibraryTree();
            tree->Create(frame, wxID_ANY);
            tree->Attach(&fresh, &observer);
            // The frame lays its one child out over its client area only when it is sized: a tree made in
            // the frame shown in an earlier round kept its first size (10 by 10 pixels), too small for its
            // scroll bar, and measured a window that shows no rows.
            tree->SetSize(frame->GetClientSize());
            frame->Show();
            wxTheApp->Yield(true);
            auto start = Clock::now();
            tree->FillTree();
            wxTheApp->ProcessPendingEvents();
            window.push_back(msSince(start));
            // The filled tree laid out and painted first: that is not the expansion's.
            wxTheApp->Yield(true);
            // The last top folder, collapsed in every shape: its folders not inserted yet, thousands of
            // channels below it. The top folders are rows of the tree's hidden root, beside the library's.
            const wxTreeItemId last = tree->GetLastChild(tree->GetRootItem());
            if (!last.IsOk() || tree->IsExpanded(last) || !tree->ItemHasChildren(last)) {
                std::fprintf(stderr, "%s: no collapsed top folder to expand\n", shape.name);
                std::exit(1);
            }
            // The window's thread's whole turn: the folder's rows inserted, its state stored, the tree laid
            // out again and painted.
            start = Clock::now();
            tree->Expand(last);
            wxTheApp->Yield(true);
            expand.push_back(msSince(start));
            if (!tree->IsExpanded(last) || tree->GetChildrenCount(last, false) == 0) {
                std::fprintf(stderr, "%s: the folder did not expand\n", shape.name);
                std::exit(1);
            }
            // The tree stores the folder open: collapsed again, it is the same collapsed folder in the next
            // round, not one the fill opens (whose expansion would be a no-op).
            tree->Collapse(last);
            tree->Destroy();
            wxTheApp->Yield(true);
        }
        frame->Destroy();
        wxTheApp->Yield(true);
        figures.window = median(window);
        figures.expand = median(expand);
    }
    figures.model = median(model);
    figures.bare = median(bare);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    int channels = 20000;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--channels=", 0) == 0)
            channels = std::max(1, std::atoi(arg.c_str() + 11));
        else if (arg.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        else {
            std::fprintf(stderr, "usage: library_tree_bench [--channels=N] [--rounds=N]\n");
            return 2;
        }
    }
    wxApp::SetInstance(new BenchApp);
    const bool display = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    if (!display)
        std::fprintf(stderr, "no display: the real tree is not measured (run it under xvfb-run)\n");
    const Shape shapes[] = {
        {"40 folders", 4, 10, false}, {"imported", 4, 10, true}, {"2,000 folders", 40, 50, false}};
    std::printf("the library tree filled at start, %d channels, median of %d rounds\n\n", channels, rounds);
    std::printf("%-14s %6s %10s %10s %8s %12s %12s\n", "library", "rows", "model ms", "bare ms", "ratio",
                "window ms", "expand ms");
    for (const Shape &shape : shapes) {
        const Figures f = measure(shape, channels, rounds, display);
        std::printf("%-14s %6zu %10.2f %10.2f %7.2fx %12.2f %12.2f\n", shape.name, f.rows, f.model, f.bare,
                    f.bare > 0 ? f.model / f.bare : 0.0, f.window, f.expand);
    }
    std::printf(
        "\n(model: the kept counts read and the rows to insert, no window; bare: the same counts and\n"
        " links read with SQLite alone; window: CLibraryTree::FillTree with its model, in a shown window;\n"
        " expand: a collapsed top folder expanded, its rows inserted, the tree laid out and painted;\n"
        " -1: no display)\n");
    if (display)
        wxEntryCleanup();
    return 0;
}
