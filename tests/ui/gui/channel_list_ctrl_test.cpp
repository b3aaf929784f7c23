// The channel list's Delete key, through the X server: the window is told of a deletion only when the
// channels were removed.
#include "ui/channel_list_ctrl.h"

#include "model/db/zdb.h"
#include "tests/support/null_observer.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

// Observer that records each deletion request and each deletion notice, and answers every request
// with the value given at construction.
class DeletingObserver : public zandrel::test::NullObserver {
public:
    explicit DeletingObserver(bool answer) : answer_(answer) {}
    // The Delete key must ask for confirmation and must not ask to remove from the library; the
    // return value tells the list whether the channels were removed.
    bool deleteChannels(const channel_ids_t &cids, bool ask, bool alsoFromLibrary) override
    {
        EXPECT_TRUE(ask);
        EXPECT_FALSE(alsoFromLibrary);
        asked.push_back(cids);
        return answer_;
    }
    // Collected to check that the list sends a notice after a yes and none after a no.
    void onChannelsDeleted(const channel_ids_t &cids, bool) override { noticed.push_back(cids); }

    std::vector<channel_ids_t> asked;
    std::vector<channel_ids_t> noticed;

private:
    bool answer_;
};

TEST(ChannelListCtrl, DeleteTellsOfADeletionOnlyWhenTheChannelsWereRemoved)
{
    struct Case {
        const char *name;
        bool removed; // what the window answers: the user said yes, or no
    };
    // Each answer runs on a fresh home folder and database, so one case's deletion cannot change
    // the other's rows.
    for (const Case &c : {Case{"answered No", false}, Case{"answered Yes", true}}) {
        SCOPED_TRACE(c.name);
        zandrel::test::TempHome home;
        Zdb db((home.home() / "zandrel.db").string());
        db.recreate();
        std::vector<channel_id_t> cids;
        // Three channels give a middle row to delete, so the remaining order cids[0], cids[2]
        // shows the neighbours were kept in place.
        for (const char *name : {"Alpha", "Beta", "Gamma"}) {
            ZdbChannel channel(name, "", "http://127.0.0.1/" + std::string(name), "");
            cids.push_back(db.add_channel(channel));
        }
        DeletingObserver observer(c.removed);
        auto *frame = new wxFrame(nullptr, wxID_ANY, "Channels", wxDefaultPosition, wxSize(400, 300));
        auto *list = new CChannelListCtrl();
        ASSERT_TRUE(list->Create(frame, wxID_ANY));
        list->Attach(&db, &observer);
        list->Refresh();
        frame->Show();
        // Only Beta is selected, so the request must carry exactly that one id.
        list->SelectChannel(cids[1]);
        list->SetFocus();
        // The key press goes to the focused window, so the test waits up to two seconds for focus
        // before typing.
        ASSERT_TRUE(pumpUntil([&] { return list->HasFocus(); }, 2s));

        wxUIActionSimulator keys;
        keys.Char(WXK_DELETE);
        // The simulated key goes through the X server, so its handling needs this pump to run
        // before anything is checked.
        pumpFor(100ms);

        ASSERT_EQ(observer.asked.size(), 1u);
        EXPECT_EQ(observer.asked[0], channel_ids_t{cids[1]});
        if (c.removed) {
            EXPECT_EQ(observer.noticed, std::vector<channel_ids_t>{channel_ids_t{cids[1]}});
            EXPECT_EQ(list->rows(), (std::vector<channel_id_t>{cids[0], cids[2]}));
        } else {
            EXPECT_TRUE(observer.noticed.empty()) << "told of a deletion the user refused";
            EXPECT_EQ(list->rows(), cids);
            channel_ids_t selected;
            list->GetSelection(selected);
            EXPECT_EQ(selected, channel_ids_t{cids[1]}) << "the row stays selected";
        }
        // Destroy is deferred until the event loop runs, hence the short pump before the next case
        // starts.
        frame->Destroy();
        pumpFor(20ms);
    }
}

} // namespace
