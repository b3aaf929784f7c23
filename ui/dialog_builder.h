#pragma once
// Builds a dialog's controls from a table: rows and columns of cells, two-column grids, groups (a box with
// a title) and spacers, written as one nested list in the dialog's build(). The builder makes each control
// in the window the table puts it in (the dialog, a page, or the box of the group around it), in the
// table's order (which is the order the keyboard goes through them), hands it to the dialog's member when
// the cell names one, and places it with the cell's proportion, alignment and border. Borders and gaps are
// in device-independent pixels.
//
//     SetSizer(buildSizer(this, column({
//         group(kTextProxySettings, {control(useProxy_, kIdUseProxy, kTextUseProxy).border(wxALL, 4)}),
//         row({stretchSpacer(), control(close, wxID_OK, kTextClose)}).expand().border(wxALL, 8),
//     })));

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <initializer_list>
#include <vector>

class wxSizer;
class wxWindow;

class DialogCell {
public:
    // What a cell puts into its row: a window, a sizer, or (neither) empty room of no size.
    struct Content {
        Content() = default;
        explicit Content(wxWindow *control) : window(control) {}
        explicit Content(wxSizer *cells) : sizer(cells) {}

        wxWindow *window = nullptr;
        wxSizer *sizer = nullptr;
    };
    using Make = std::function<Content(wxWindow *parent)>;

    explicit DialogCell(Make make) : make_(std::move(make)) {}

    // The cell takes this share of its row's spare room (wxSizer's proportion).
    DialogCell &grow(int proportion = 1);
    // Alignment and expansion flags (wxALIGN_*, wxEXPAND), added to those the cell has.
    DialogCell &align(int flags);
    DialogCell &expand() { return align(wxEXPAND); }
    // Centred both ways (in a row: vertically).
    DialogCell &centre();
    // Empty room of `dip` pixels on the given sides (wxLEFT, wxRIGHT, wxTOP, wxBOTTOM, wxALL).
    DialogCell &border(int sides, int dip);
    // Runs once the cell's control is made (for a cell that makes a control), before anything is laid out.
    DialogCell &then(std::function<void(wxWindow *control)> step);
    // Hands the cell's control to the dialog's member.
    template <class Control> DialogCell &into(Control *&out)
    {
        return then([&out](wxWindow *control) { out = static_cast<Control *>(control); });
    }

    // Makes the cell's content in `parent` and adds it to `sizer`.
    void addTo(wxSizer &sizer, wxWindow *parent) const;
    // Makes the cell's content, which must be a sizer (a row, column, grid or group), in `parent`.
    wxSizer *makeSizer(wxWindow *parent) const;

private:
    Content make(wxWindow *parent) const;

    Make make_;
    std::vector<std::function<void(wxWindow *control)>> steps_;
    int proportion_ = 0;
    int flags_ = 0;
    int border_ = 0;
};

using DialogCells = std::initializer_list<DialogCell>;

namespace dialog_cells {

// A control the cell makes as `new Control(parent, args...)` and hands to `out`.
template <class Control, class... Args> DialogCell control(Control *&out, Args... args)
{
    return DialogCell([&out, args...](wxWindow *parent) {
        out = new Control(parent, args...);
        return DialogCell::Content(out);
    });
}

// The same for a control the dialog keeps no pointer to (a fixed label, a button it binds by id).
template <class Control, class... Args> DialogCell control(Args... args)
{
    return DialogCell(
        [args...](wxWindow *parent) { return DialogCell::Content(new Control(parent, args...)); });
}

// A control made by the dialog's own function (a control with a factory of its own, or one set up after
// it is made), handed to `out`.
template <class Control> DialogCell made(Control *&out, std::function<Control *(wxWindow *parent)> make)
{
    return DialogCell([&out, make = std::move(make)](wxWindow *parent) {
        out = make(parent);
        return DialogCell::Content(out);
    });
}

// The same for a control the dialog keeps no pointer to.
DialogCell made(std::function<wxWindow *(wxWindow *parent)> make);

// The button that Enter in the dialog's fields presses.
DialogCell defaultButton(int id, const wxString &label = wxString());

// A sizer made by the dialog's own function (the standard button row).
DialogCell madeSizer(std::function<wxSizer *(wxWindow *parent)> make);

// Cells side by side, one above the other, and in a grid of `columns` columns filled row by row, `gap`
// apart (horizontal, vertical). A grid's growable columns and rows take its spare room.
DialogCell row(DialogCells cells);
DialogCell column(DialogCells cells);
DialogCell grid(int columns, wxSize gap, DialogCells cells, std::vector<int> growableColumns = {},
                std::vector<int> growableRows = {});
// A box with a title around cells one above the other; the cells' controls are made in the box.
DialogCell group(const wxString &title, DialogCells cells);

// Empty room of no size (a grid cell left empty), and room that takes a row's spare space.
DialogCell spacer();
DialogCell stretchSpacer();

} // namespace dialog_cells

// The sizer of the table's outermost cell, its controls made in `parent`.
wxSizer *buildSizer(wxWindow *parent, const DialogCell &table);
