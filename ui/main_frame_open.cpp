// The main window: what the program's argument or a later start asks it to open (WM_OPEN_URL).
#include "ui/main_frame.h"

#include "foundation/log_file.h"
#include "ui/import_dialog.h"
#include "ui/window_activation.h"

using zandrel::platform::ValuePayload;

// Both posts carry WM_OPEN_URL; onOpenUrl tells them apart only by the payload's type, a plain
// string here.
void CMainFrame::PostOpenUrl(const std::string &url)
{
    if (LogFile *log = LogFile::instance())
        log->log("URL posted: '%s'", url.c_str());
    endpoint_.target().post(WM_OPEN_URL, 0, 0, zandrel::platform::makePayload<std::string>(url));
}

void CMainFrame::PostOpenRequest(const OpenRequest &request)
{
    // An OpenRequest also carries the activation token that onOpenUrl hands to presentWindow.
    endpoint_.target().post(WM_OPEN_URL, 0, 0, zandrel::platform::makePayload<OpenRequest>(request));
}

void CMainFrame::onOpenUrl(const zandrel::platform::Message &message)
{
    // Shown and brought forward whatever the text; an empty text opens nothing.
    const auto *request = message.payloadAs<ValuePayload<OpenRequest>>();
    trayPolicy_.shown();
    // Only an OpenRequest has a token; a plain string payload presents the window with an empty
    // one.
    presentWindow(*this, request != nullptr ? request->value.activationToken : std::string());
    // Without an import dialog the window is still shown, but nothing is opened.
    if (importDialog_ == nullptr)
        return;
    if (const auto *url = message.payloadAs<ValuePayload<std::string>>()) {
        if (!url->value.empty())
            importDialog_->ShowUrl(url->value);
        // A string payload ends here even when empty, so it never reaches the request branch
        // below.
        return;
    }
    if (request == nullptr)
        return;
    const CommandLineRequest &what = request->value.request;
    switch (what.kind) {
    case CommandLineRequest::Kind::Address:
        importDialog_->ShowUrl(what.text);
        break;
    case CommandLineRequest::Kind::File:
        importDialog_->ShowFile(what.text);
        break;
    // None opens nothing and logs nothing; only Refused is logged.
    case CommandLineRequest::Kind::None:
        break;
    case CommandLineRequest::Kind::Refused:
        if (LogFile *log = LogFile::instance())
            log->log("Nothing opened: %s", what.text);
        break;
    }
}
