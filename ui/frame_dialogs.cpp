#include "ui/frame_dialogs.h"

#include "foundation/message_pump.h"
#include "model/db/zdb_exception.h"
#include "foundation/ustring.h"
#include "ui/logic/display_text.h"
#include "ui/res/string_table.h"

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <fmt/format.h>

namespace {

// The plain progress window: a caption, one line of text and a bar.
class PlainProgressWindow : public IProgDlg {
public:
    explicit PlainProgressWindow(wxWindow *parent)
        : dialog_(new wxDialog(parent, wxID_ANY, wxString::FromUTF8(loadString(kStrPleaseWait)),
                               wxDefaultPosition, wxDefaultSize, wxCAPTION))
    {
        auto *sizer = new wxBoxSizer(wxVERTICAL);
        text_ = new wxStaticText(dialog_, 1007, wxString(), wxDefaultPosition, wxSize(320, -1));
        gauge_ = new wxGauge(dialog_, 1019, 100, wxDefaultPosition, wxSize(320, -1));
        sizer->Add(text_, 0, wxALL | wxEXPAND, 10);
        sizer->Add(gauge_, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
        dialog_->SetSizerAndFit(sizer);
    }
    ~PlainProgressWindow() override
    {
        if (dialog_)
            dialog_->Destroy();
    }

    void Show() override
    {
        dialog_->CentreOnParent();
        dialog_->Show();
        zandrel::pumpMessages();
    }
    void Hide() override { dialog_->Hide(); }
    void SetRange(unsigned total) override
    {
        total_ = total;
        gauge_->SetRange(100);
    }
    void SetPos(unsigned position) override
    {
        position_ = position;
        gauge_->SetValue(total_ == 0 ? 0 : static_cast<int>(std::min(position, total_) * 100ull / total_));
        zandrel::pumpMessages();
    }
    void Step() override { SetPos(position_ + 1); }
    void SetText(int kind) override
    {
        const int id = kind == 0 ? kStrLoadingLibrary : kind == 1 ? kStrUpgradingData : kStrPleaseWaitDots;
        text_->SetLabelText(wxString::FromUTF8(loadString(id)));
        zandrel::pumpMessages();
    }

private:
    wxWeakRef<wxDialog> dialog_;
    wxStaticText *text_ = nullptr;
    wxGauge *gauge_ = nullptr;
    unsigned total_ = 100;
    unsigned position_ = 0;
};

void showDatabaseErrorPlain(wxWindow *owner, const ZdbException &error)
{
    const std::string text =
        fmt::format("Database operation failed.\n\nFile: {}\nLine: {}\nError code: {}\nFunction: {}\nMessage: {}",
                    displayText(error.get_file()), error.get_line(), error.get_code(), displayText(error.get_function()),
                    displayText(error.what(), 2048));
    showProgramMessage(owner, text, loadString(kStrDatabaseException), wxOK | wxICON_ERROR);
}

} // namespace

FrameDialogs defaultFrameDialogs()
{
    FrameDialogs dialogs;
    dialogs.makeProgress = [](wxWindow *parent) { return std::make_unique<PlainProgressWindow>(parent); };
    dialogs.showDatabaseError = showDatabaseErrorPlain;
    return dialogs;
}

int showProgramMessage(wxWindow *owner, const std::string &text, const std::string &caption, long style)
{
    wxGenericMessageDialog dialog(owner, wxString::FromUTF8(makeValidUtf8(text)),
                                  wxString::FromUTF8(makeValidUtf8(caption)), style);
    const int answer = dialog.ShowModal();
    return answer;
}
