#pragma once
// What the main frame does when the import dialog posts WM_IMPORT_REQUEST: it reads the dialog's
// confirmed page and imports the address, the file or the folder into the library, then lets the frame
// show the result. The frame implements IImportTarget and calls HandleImportRequest from its handler of
// the message.
#include "model/db/zdb_ids.h"

#include <functional>
#include <string>

class CImportDialog;
class Zdb;
class wxWindow;

class IImportTarget {
public:
    virtual ~IImportTarget() = default;
    // The library folder new channels and outlines go into (-1: the top of the library).
    virtual folder_id_t GetImportFolder() = 0;
    // A channel was added and linked: refresh the list and the counts, select it when asked, and refresh
    // the channel so that it is fetched at once.
    virtual void OnChannelImported(channel_id_t cid, bool makeVisible) = 0;
    // An outline or a folder tree was imported: refill the tree, select the new folder when asked (-1
    // when there is none), and reload the list and the counts.
    virtual void OnFoldersImported(folder_id_t newFolder, bool makeVisible) = 0;
};

// Shows a failure (string-table text, wx icon style); the program's message box unless a test sets one.
using ImportMessageBox = std::function<void(const std::string &text, long style)>;

void HandleImportRequest(const CImportDialog &dialog, Zdb &db, wxWindow *owner, IImportTarget &target,
                         const ImportMessageBox &messageBox = {});
