/*
 * Turns a nested table of cells into wxWidgets controls and sizers. Each DialogCell holds a
 * factory plus layout settings, and the chained setters only record proportion, flags, border and
 * follow-up steps. Nothing is created until addTo or makeSizer runs. Making a cell calls its
 * factory in the given parent and then runs its steps on the resulting window. Container cells
 * (row, column, grid, group) make their sizer first, then make and add each child in table order,
 * so controls are created depth-first in the order the table is written.
 */
#include "ui/dialog_builder.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/window.h>

DialogCell &DialogCell::grow(int proportion)
{
    proportion_ = proportion;
    return *this;
}

DialogCell &DialogCell::align(int flags)
{
    // Flags only accumulate: align(wxALIGN_CENTRE) followed by expand() keeps both bits, and
    // nothing here clears a flag once it is set.
    flags_ |= flags;
    return *this;
}

DialogCell &DialogCell::centre()
{
    return align(wxALIGN_CENTRE);
}

DialogCell &DialogCell::border(int sides, int dip)
{
    // Sides go into the same flags as alignment, so a second border call adds its sides while its
    // dip replaces the earlier width for every side.
    flags_ |= sides;
    border_ = dip;
    return *this;
}

DialogCell &DialogCell::then(std::function<void(wxWindow *control)> step)
{
    steps_.push_back(std::move(step));
    return *this;
}

DialogCell::Content DialogCell::make(wxWindow *parent) const
{
    const Content content = make_(parent);
    // Steps run only when the content is a window; for a sizer or spacer cell the queued then()
    // and into() steps are not called.
    if (content.window != nullptr) {
        for (const auto &step : steps_)
            step(content.window);
    }
    return content;
}

void DialogCell::addTo(wxSizer &sizer, wxWindow *parent) const
{
    const Content content = make(parent);
    // border_ is in DIP: a border of 8 becomes 16 pixels where FromDIP doubles.
    const int border = parent->FromDIP(border_);
    // Empty content, as from spacer(), becomes a 0x0 spacer item that still takes the cell's
    // proportion, flags and border.
    if (content.window != nullptr)
        sizer.Add(content.window, proportion_, flags_, border);
    else if (content.sizer != nullptr)
        sizer.Add(content.sizer, proportion_, flags_, border);
    else
        sizer.Add(0, 0, proportion_, flags_, border);
}

wxSizer *DialogCell::makeSizer(wxWindow *parent) const
{
    const Content content = make(parent);
    wxASSERT_MSG(content.sizer != nullptr, "the outermost cell of a dialog table is a sizer");
    return content.sizer;
}

namespace dialog_cells {
namespace {

// A cell whose content is a sizer of cells, all made in `parent`.
DialogCell sizerOf(std::function<wxSizer *(wxWindow *parent)> make, DialogCells cells)
{
    // The initializer_list is copied into a vector because its backing array lives only until the
    // table expression ends, while this factory runs later.
    return DialogCell([make = std::move(make), cells = std::vector<DialogCell>(cells)](wxWindow *parent) {
        wxSizer *sizer = make(parent);
        for (const DialogCell &cell : cells)
            cell.addTo(*sizer, parent);
        return DialogCell::Content(sizer);
    });
}

} // namespace

DialogCell made(std::function<wxWindow *(wxWindow *parent)> make)
{
    return DialogCell(
        [make = std::move(make)](wxWindow *parent) { return DialogCell::Content(make(parent)); });
}

DialogCell defaultButton(int id, const wxString &label)
{
    return control<wxButton>(id, label).then(
        [](wxWindow *button) { static_cast<wxButton *>(button)->SetDefault(); });
}

DialogCell madeSizer(std::function<wxSizer *(wxWindow *parent)> make)
{
    return DialogCell(
        [make = std::move(make)](wxWindow *parent) { return DialogCell::Content(make(parent)); });
}

DialogCell row(DialogCells cells)
{
    return sizerOf([](wxWindow *) { return new wxBoxSizer(wxHORIZONTAL); }, cells);
}

DialogCell column(DialogCells cells)
{
    return sizerOf([](wxWindow *) { return new wxBoxSizer(wxVERTICAL); }, cells);
}

DialogCell grid(int columns, wxSize gap, DialogCells cells, std::vector<int> growableColumns,
                std::vector<int> growableRows)
{
    return sizerOf(
        [=](wxWindow *parent) {
            const wxSize pixels = parent->FromDIP(gap);
            // wxFlexGridSizer takes the vertical gap before the horizontal one, hence pixels.y
            // first.
            auto *sizer = new wxFlexGridSizer(columns, pixels.y, pixels.x);
            for (int index : growableColumns)
                sizer->AddGrowableCol(index, 1);
            for (int index : growableRows)
                sizer->AddGrowableRow(index, 1);
            return sizer;
        },
        cells);
}

DialogCell group(const wxString &title, DialogCells cells)
{
    return DialogCell([title, cells = std::vector<DialogCell>(cells)](wxWindow *parent) {
        auto *sizer = new wxStaticBoxSizer(wxVERTICAL, parent, title);
        for (const DialogCell &cell : cells)
            cell.addTo(*sizer, sizer->GetStaticBox());
        return DialogCell::Content(sizer);
    });
}

DialogCell spacer()
{
    return DialogCell([](wxWindow *) { return DialogCell::Content(); });
}

DialogCell stretchSpacer()
{
    // A spacer with proportion 1, so it absorbs a row's spare room.
    return spacer().grow();
}

} // namespace dialog_cells

wxSizer *buildSizer(wxWindow *parent, const DialogCell &table)
{
    return table.makeSizer(parent);
}
