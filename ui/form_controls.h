#pragma once
// The controls of a dialog that edits a struct of values (the forms of ui/logic): each control is tied in
// the dialog's table to the field it edits and to the flag of the enabling rules it follows, so that
// filling the controls, reading them back and applying the rules are one loop each instead of a list of
// the controls written again in each.
#include "foundation/zk/wx_text.h"
#include "ui/dialog_builder.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

template <class Values, class Enabling> class FormControls {
public:
    // A check box for a yes/no field.
    DialogCell check(bool Values::*field, int id, const wxString &label)
    {
        return bind<wxCheckBox>(
            dialog_cells::control<wxCheckBox>(id, label),
            [field](wxCheckBox &box, const Values &values) { box.SetValue(values.*field); },
            [field](const wxCheckBox &box, Values &values) { values.*field = box.GetValue(); });
    }

    // A text field for a text field of the values (filled without a change event).
    DialogCell edit(std::string Values::*field, int id, wxSize size = wxDefaultSize)
    {
        return bind<wxTextCtrl>(
            dialog_cells::control<wxTextCtrl>(id, wxString(), wxDefaultPosition, size),
            [field](wxTextCtrl &text, const Values &values) { text.ChangeValue(toWxText(values.*field)); },
            [field](const wxTextCtrl &text, Values &values) { values.*field = fromWxText(text.GetValue()); });
    }

    // One of the radio buttons that choose a number: this one stands for `index`. The group's `fallback`
    // button is chosen for a number none of its buttons stands for, and read when none is chosen.
    enum class Radio { plain, fallback };
    DialogCell radio(int Values::*field, int index, int id, const wxString &label, long style = 0,
                     Radio role = Radio::plain)
    {
        return dialog_cells::control<wxRadioButton>(id, label, wxDefaultPosition, wxDefaultSize, style)
            .then([this, field, index, role](wxWindow *control) {
                radios_.push_back(
                    {field, index, role == Radio::fallback, static_cast<wxRadioButton *>(control)});
            });
    }

    // A drop-down list of texts for a number: the chosen position, the first for one out of range.
    DialogCell choice(int Values::*field, int id, std::vector<wxString> items)
    {
        return bind<wxChoice>(
            dialog_cells::control<wxChoice>(id).then([items](wxWindow *control) {
                for (const wxString &item : items)
                    static_cast<wxChoice *>(control)->Append(item);
            }),
            [field](wxChoice &list, const Values &values) {
                const int index = values.*field;
                list.SetSelection(index >= 0 && index < static_cast<int>(list.GetCount()) ? index : 0);
            },
            [field](const wxChoice &list, Values &values) { values.*field = list.GetSelection(); });
    }

    // Any other control, with the way it is filled from the values and read back into them.
    template <class Control>
    DialogCell bind(DialogCell cell, std::function<void(Control &, const Values &)> fill,
                    std::function<void(const Control &, Values &)> read)
    {
        return cell.then([this, fill = std::move(fill), read = std::move(read)](wxWindow *window) {
            auto *control = static_cast<Control *>(window);
            fills_.push_back([control, fill](const Values &values) { fill(*control, values); });
            reads_.push_back([control, read](Values &values) { read(*control, values); });
        });
    }

    // The cell's control is enabled, or shown, as the rules' flag says.
    DialogCell enabledBy(bool Enabling::*flag, DialogCell cell)
    {
        return cell.then([this, flag](wxWindow *control) {
            rules_.push_back([control, flag](const Enabling &enabling) { control->Enable(enabling.*flag); });
        });
    }
    DialogCell shownBy(bool Enabling::*flag, DialogCell cell)
    {
        return cell.then([this, flag](wxWindow *control) {
            rules_.push_back([control, flag](const Enabling &enabling) { control->Show(enabling.*flag); });
        });
    }

    void fill(const Values &values) const
    {
        for (const auto &fill : fills_)
            fill(values);
        for (const RadioButton &button : radios_) {
            const bool named = std::ranges::any_of(radios_, [&](const RadioButton &other) {
                return other.field == button.field && other.index == values.*button.field;
            });
            if (named ? button.index == values.*button.field : button.fallback)
                button.control->SetValue(true);
        }
    }

    // The values the controls hold, over `values` (fields no control edits keep theirs).
    Values read(Values values) const
    {
        for (const auto &read : reads_)
            read(values);
        for (const RadioButton &button : radios_) {
            if (button.fallback)
                values.*button.field = button.index;
        }
        for (const RadioButton &button : radios_) {
            if (button.control->GetValue())
                values.*button.field = button.index;
        }
        return values;
    }

    void apply(const Enabling &enabling) const
    {
        for (const auto &rule : rules_)
            rule(enabling);
    }

private:
    struct RadioButton {
        int Values::*field;
        int index;
        bool fallback;
        wxRadioButton *control;
    };

    std::vector<std::function<void(const Values &)>> fills_;
    std::vector<std::function<void(Values &)>> reads_;
    std::vector<RadioButton> radios_;
    std::vector<std::function<void(const Enabling &)>> rules_;
};
