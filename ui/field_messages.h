#pragma once
// The messages a dialog shows next to the fields it refuses: one label per field, in the dialog's message
// colour, hidden until its field is refused, and the control that takes the focus when its field is the
// first refused. The dialog's table places each label (`label`) where its message belongs.
#include "foundation/zk/theme_palette.h"
#include "foundation/zk/wx_text.h"
#include "ui/dialog_builder.h"

#include <wx/colour.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The colour of the messages of refused fields, and of a dialog's status line when it tells of a problem.
inline const wxColour kProblemColour(176, 0, 32);

// A problem colour as it can be read on the window's background: itself where it reads, else moved
// towards the window's text colour by the least step that reads (a light red on a dark theme).
inline wxColour readableProblemColour(const wxColour &colour, const wxWindow &window)
{
    return toWxColour(subduedReadable(toRgb(colour), toRgb(window.GetForegroundColour()),
                                      toRgb(window.GetBackgroundColour())));
}

// The width a message may take where it stands: what its sizer gives its items, so that a long message
// goes onto more lines rather than widening the dialog; -1 when it has no sizer or no size yet.
inline int messageWidth(wxWindow &label)
{
    wxSizer *sizer = label.GetContainingSizer();
    if (sizer == nullptr || sizer->GetSize().x <= 0)
        return -1;
    int width = sizer->GetSize().x;
    if (auto *box = dynamic_cast<wxStaticBoxSizer *>(sizer)) {
        int top = 0;
        int other = 0;
        box->GetStaticBox()->GetBordersForSizer(&top, &other);
        width -= 2 * other;
    }
    if (const wxSizerItem *item = sizer->GetItem(&label)) {
        if ((item->GetFlag() & wxLEFT) != 0)
            width -= item->GetBorder();
        if ((item->GetFlag() & wxRIGHT) != 0)
            width -= item->GetBorder();
    }
    return width > 0 ? width : -1;
}

template <class Field> class FieldMessages {
public:
    explicit FieldMessages(const wxColour &colour) : colour_(colour) {}

    // The cell of the field's label; `id` names the label for the tests.
    DialogCell label(Field field, int id = wxID_ANY)
    {
        return DialogCell([this, field, id](wxWindow *parent) {
            auto *label = new wxStaticText(parent, id, wxString());
            label->SetForegroundColour(readableProblemColour(colour_, *parent));
            label->Hide();
            labels_[field] = label;
            return DialogCell::Content(label);
        });
    }

    // The cell's control takes the focus when one of the fields is the first refused.
    DialogCell focusFor(std::initializer_list<Field> fields, DialogCell cell)
    {
        return cell.then([this, fields = std::vector<Field>(fields)](wxWindow *control) {
            for (Field field : fields)
                focus_[field] = control;
        });
    }

    // Shows each problem's message next to its field, on as many lines as the width it has there needs,
    // and hides every other label. `message` names the problem's text.
    template <class Problem>
    void showOnly(const std::vector<Problem> &problems, std::string Problem::*message = &Problem::message)
    {
        for (auto &[field, label] : labels_)
            label->Hide();
        for (const Problem &problem : problems) {
            wxStaticText *label = labels_.at(problem.field);
            texts_[problem.field] = toWxText(problem.*message);
            label->SetLabelText(texts_[problem.field]);
            label->Wrap(messageWidth(*label));
            label->Show();
        }
    }

    // Moves the focus to the control of the first problem's field (when it has one).
    template <class Problem> void focusFirst(const std::vector<Problem> &problems)
    {
        if (problems.empty())
            return;
        const auto control = focus_.find(problems.front().field);
        if (control != focus_.end())
            control->second->SetFocus();
    }

    // The field's message while it shows (on one line); empty otherwise.
    wxString text(Field field) const
    {
        const auto shown = texts_.find(field);
        return labels_.at(field)->IsShown() && shown != texts_.end() ? shown->second : wxString();
    }

private:
    wxColour colour_;
    std::map<Field, wxStaticText *> labels_;
    std::map<Field, wxString> texts_; // as given, before the label's line breaks
    std::map<Field, wxWindow *> focus_;
};
