/*
 * Builds a small library in the data folder, then drives the running window to reach its channels
 * and reads the database directly to check what was stored. startOnLibrary runs makeLibrary before
 * startProgram. selectChannel opens the folder News and walks its channel list, and
 * openChannelProperties builds on it. clickImportPage and openFolderPage work inside "Add New
 * Channel". controlWithId takes a fresh snapshot on every call, and clickId and retype poll it
 * until the control shows. channelName, channelCount and folderExists each open their own
 * connection beside the running program.
 */
#include "tests/ui/input/library_window_test.h"

#include <utility>

#include "tests/ui/input/import_dialog_ids.h"

#include "model/db/zdb.h"

namespace zandrel::test {

void LibraryWindowTest::startOnLibrary(RunningProgram::Environment extra)
{
    // The library is written, and its connection closed, before the program starts on it.
    makeLibrary();
    startProgram({}, std::move(extra));
}

void LibraryWindowTest::makeLibrary()
{
    std::filesystem::create_directories(dataFolder());
    {
        Zdb db(databaseFile().string());
        db.recreate();
        news_ = db.add_folder(-1, "News");
        ZdbChannel daily("Daily", "The daily news", "http://127.0.0.1:9/daily", "http://127.0.0.1:9/");
        daily.set_raw("<rss version=\"2.0\"><channel><title>" + std::string(3000, 'x') +
                      "</title></channel></rss>\n<!-- the end -->\n");
        daily_ = db.add_channel(daily);
        db.add_folder_channel(news_, daily_);
        ZdbChannel scraped("Scraped", "A page", "http://127.0.0.1:9/page", "http://127.0.0.1:9/");
        scraped.set_type(3);
        scraped.set_data("<parsedef url=\"http://127.0.0.1:9/page\"><rules/></parsedef>");
        scraped_ = db.add_channel(scraped);
        db.add_folder_channel(news_, scraped_);
    }
}

void LibraryWindowTest::selectChannel(int row)
{
    clickRow("News");
    std::optional<SnapshotRecord> list;
    waitUntil(
        [&](const WindowSnapshot &s) {
            // Only a list that is shown matches, so a hidden list box is skipped.
            const SnapshotRecord *found = s.find("control", {{"class", "wxVListBox"}, {"shown", "1"}});
            if (found != nullptr)
                list = *found;
            return found != nullptr;
        },
        "the channel list");
    // When the wait ran out without a list, nothing is clicked and no key is sent.
    if (!list)
        return;
    // The list shows the folder's channels from its top once the folder is open.
    XSession::settle(600ms);
    // Clicks 40 pixels right of and 8 below the list's top-left corner, inside its first row. Row
    // 0 selects that first channel; row 2 then presses Down twice.
    x().click({list->rect().x + 40, list->rect().y + 8});
    XSession::settle(200ms);
    for (int down = 0; down < row; ++down) {
        x().key("Down");
        XSession::settle(150ms);
    }
}

void LibraryWindowTest::openChannelProperties(int row)
{
    selectChannel(row);
    x().key("alt+Return");
    waitForWindow("Channel Properties");
}

void LibraryWindowTest::clickImportPage(const std::string &page)
{
    std::optional<SnapshotRecord> tool;
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *dialog = s.window("Add New Channel");
            // The button is looked for only inside the dialog, so a part with the same text
            // elsewhere is never clicked.
            const SnapshotRecord *found =
                dialog != nullptr ? s.findIn(*dialog, "part", {{"text", page}}) : nullptr;
            if (found != nullptr)
                tool = *found;
            return found != nullptr;
        },
        "the page button " + page);
    if (tool)
        x().click(tool->rect().centre());
    waitUntil(
        [&](const WindowSnapshot &s) {
            return s.find("part", {{"text", page}, {"checked", "1"}}) != nullptr;
        },
        "the page " + page + " chosen");
}

void LibraryWindowTest::openFolderPage()
{
    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    clickImportPage("Add Folder");
    waitUntil(
        [&](const WindowSnapshot &) {
            // The field is looked up anew on each poll, because the page's controls appear only
            // after the page is chosen.
            return controlWithId("Add New Channel", kIdFolderPath)->flag("focus");
        },
        "the folder field focused");
}

std::optional<SnapshotRecord> LibraryWindowTest::controlWithId(const std::string &windowTitle, int id)
{
    // A new snapshot on every call, so the record shows the window as it is now, not as it was
    // when a wait began.
    const WindowSnapshot s = snap();
    const SnapshotRecord *window = s.window(windowTitle);
    if (window == nullptr)
        return std::nullopt;
    if (const SnapshotRecord *found = s.findIn(*window, "control", {{"id", std::to_string(id)}}))
        return *found;
    return std::nullopt;
}

void LibraryWindowTest::clickId(const std::string &windowTitle, int id)
{
    std::optional<SnapshotRecord> found;
    waitUntil(
        [&](const WindowSnapshot &) {
            found = controlWithId(windowTitle, id);
            // A control that exists but is not shown, such as one on a page not chosen, is not
            // clicked; the wait goes on.
            return found.has_value() && found->flag("shown");
        },
        "the control " + std::to_string(id) + " in \"" + windowTitle + "\"");
    if (found)
        x().click(found->rect().centre());
}

void LibraryWindowTest::retype(const std::string &windowTitle, int id, const std::string &text)
{
    clickId(windowTitle, id);
    XSession::settle();
    x().key("ctrl+a");
    x().type(text);
    XSession::settle();
}

std::optional<std::string> LibraryWindowTest::channelName(channel_id_t cid)
{
    // A connection of its own, closed when db goes out of scope, so the value read is whatever the
    // program has committed by now.
    Zdb db(databaseFile().string());
    db.open();
    ZdbChannel channel;
    if (!db.get_channel(cid, channel))
        return std::nullopt;
    return channel.get_name();
}

int LibraryWindowTest::channelCount()
{
    Zdb db(databaseFile().string());
    db.open();
    return db.channel_count();
}

bool LibraryWindowTest::folderExists(folder_id_t fid)
{
    Zdb db(databaseFile().string());
    db.open();
    ZdbFolder folder;
    return db.get_folder(fid, folder);
}

} // namespace zandrel::test
