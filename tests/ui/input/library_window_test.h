#pragma once
// zandrel3 started on a small library made before the start: a folder "News" holding the RSS channel
// "Daily" (its last document has a line far wider than any window) and the scraped channel "Scraped"
// (with its definition). Helpers open the folder's channels by clicks and read what was stored.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb_ids.h"

#include <optional>
#include <string>

namespace zandrel::test {

class LibraryWindowTest : public ZandrelWindowTest {
protected:
    // Makes the library in the data folder.
    void makeLibrary();
    // Makes the library, then starts the program on it (with the environment's extra variables).
    void startOnLibrary(RunningProgram::Environment extra = {});

    // Clicks the folder News in the tree, then its first channel in the channel list, then goes down
    // the list with the arrow key; the channel list has the focus afterwards.
    void selectChannel(int row);
    // Opens a channel's properties as a user does: selected in the list, then Alt+Enter.
    void openChannelProperties(int row);

    // Clicks a page button of "Add New Channel" ("Add URL", "Add File", "Add Folder") and waits until
    // that page is chosen.
    void clickImportPage(const std::string &page);
    // Opens "Add New Channel" with Ctrl+N, then its "Add Folder" page, and waits until the folder field
    // has the focus.
    void openFolderPage();

    // A control of a shown window by its id; clicks its middle.
    std::optional<SnapshotRecord> controlWithId(const std::string &windowTitle, int id);
    void clickId(const std::string &windowTitle, int id);
    // Replaces the text of a field: clicks it, selects all of it and types.
    void retype(const std::string &windowTitle, int id, const std::string &text);

    // What the library holds now (read beside the running program).
    std::optional<std::string> channelName(channel_id_t cid);
    int channelCount();
    bool folderExists(folder_id_t fid);

    folder_id_t news_ = -1;
    channel_id_t daily_ = -1;
    channel_id_t scraped_ = -1;
};

} // namespace zandrel::test
