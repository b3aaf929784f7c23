#pragma once
// The messages a dialog shows next to the fields it refuses: one label per field, in the dialog's message
// colour, hidden until its field is refused, and the control that takes the focus when its field is the
// first refused. The dialog's table places each label (`label`) where its message belongs.
#include "foundation/zk/wx_text.h"
#include "ui/dialog_builder.h"

#include <wx/colour.h>
#include <wx/stattext.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The colour of the messages of refused fields, and of a dialog's status line when it tells of a problem.
inline const wxColour kProblemColour(176, 0, 32);

template <class Field> class FieldMessages {
public:
    explicit FieldMessages(const wxColour &colour) : colour_(colour) {}

    // The cell of the field's label; `id` names the label for the tests.
    DialogCell label(Field field, int id = wxID_ANY)
    {
        return DialogCell([this, field, id](wxWindow *parent) {
            auto *label = new wxStaticText(parent, id, wxString());
            label->SetForegroundColour(colour_);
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

    // Shows each problem's message next to its field and hides every other label. `message` names the
    // problem's text.
    template <class Problem>
    void showOnly(const std::vector<Problem> &problems, std::string Problem::*message = &Problem::message)
    {
        for (auto &[field, label] : labels_)
            label->Hide();
        for (const Problem &problem : problems) {
            wxStaticText *label = labels_.at(problem.field);
            label->SetLabelText(toWxText(problem.*message));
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

    // The field's message while it shows; empty otherwise.
    wxString text(Field field) const
    {
        const wxStaticText *label = labels_.at(field);
        return label->IsShown() ? label->GetLabelText() : wxString();
    }

private:
    wxColour colour_;
    std::map<Field, wxStaticText *> labels_;
    std::map<Field, wxWindow *> focus_;
};
