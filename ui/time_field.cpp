/*
 * Keeps a text field and a vertical spin button in step with the rules of TimeFieldText. Each
 * handled key, paste, click or spin is turned by those rules into a whole new text and caret,
 * which show() puts in place, so the entry itself never inserts anything. caret_ remembers the
 * part last used, so a spin steps that part even when the field no longer has the focus. A refused
 * digit rings the bell and is reported through the refusal handler, and the next accepted key
 * clears that report once.
 */
#include "ui/time_field.h"

#include "ui/logic/time_field_text.h"

#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

CTimeField::CTimeField(wxWindow *parent, wxWindowID id) : wxPanel(parent, wxID_ANY)
{
    text_ = new wxTextCtrl(this, id, wxString::FromUTF8(TimeFieldText::format({})));
    spin_ = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The range is wide so the button does not reach an end; its own value is never used, because
    // each spin is vetoed and applied to the text instead.
    spin_->SetRange(-1000000, 1000000);
    auto *sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(text_, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(spin_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    SetSizerAndFit(sizer);

    text_->Bind(wxEVT_CHAR, &CTimeField::onChar, this);
    text_->Bind(wxEVT_KEY_DOWN, &CTimeField::onKeyDown, this);
    // A paste takes a whole time, or nothing.
    text_->Bind(wxEVT_TEXT_PASTE, [this](wxClipboardTextEvent &) {
        wxTextDataObject data;
        if (wxTheClipboard->Open()) {
            wxTheClipboard->GetData(data);
            wxTheClipboard->Close();
        }
        if (const auto time = TimeFieldText::parse(data.GetText().Strip(wxString::both).utf8_string()))
            show(TimeFieldText::format(*time), 0);
    });
    // A cut does nothing, so the text always keeps its form.
    text_->Bind(wxEVT_TEXT_CUT, [](wxClipboardTextEvent &) {});
    // A click chooses the part under it, shown selected: what is typed next goes there.
    text_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent &event) {
        event.Skip();
        // Deferred so the control has first placed its own caret for the click; a drag that made a
        // selection is left as it is.
        CallAfter([this] {
            long from = 0;
            long to = 0;
            text_->GetSelection(&from, &to);
            if (from != to)
                return;
            // Each part takes three characters, two digits and a separator. Part 1 therefore
            // starts at 3, and selecting 3 to 5 marks the minutes.
            const long start = TimeFieldText::partAt(from) * 3;
            text_->SetSelection(start, start + 2);
            caret_ = start;
        });
    });
    text_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &event) {
        // Remembered so that a spin made while the field has no focus steps the part that was last
        // in use.
        caret_ = caretOf();
        event.Skip();
    });
    spin_->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent &event) { onSpin(event, 1); });
    spin_->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent &event) { onSpin(event, -1); });
}

void CTimeField::SetTime(int hour, int minute, int second)
{
    show(TimeFieldText::format({hour, minute, second}), 0);
}

void CTimeField::GetTime(int *hour, int *minute, int *second) const
{
    // Text that does not parse gives a default-constructed LocalTime rather than an error.
    const LocalTime time = TimeFieldText::parse(text_->GetValue().utf8_string()).value_or(LocalTime{});
    *hour = time.hour;
    *minute = time.minute;
    *second = time.second;
}

bool CTimeField::Enable(bool enable)
{
    // Both children follow the panel; disabling only the panel would leave the text and the button
    // usable.
    text_->Enable(enable);
    spin_->Enable(enable);
    return wxPanel::Enable(enable);
}

long CTimeField::caretOf() const
{
    // With a part selected, the edit starts at the selection's start.
    long from = 0;
    long to = 0;
    text_->GetSelection(&from, &to);
    return from;
}

void CTimeField::show(const std::string &text, long caret)
{
    // ChangeValue sends no text event, so showing a new time does not start any handler again.
    text_->ChangeValue(wxString::FromUTF8(text));
    text_->SetInsertionPoint(caret);
    caret_ = caret;
}

void CTimeField::onChar(wxKeyEvent &event)
{
    // The keys of a time are taken at key down (below), before the entry could insert anything; no other
    // character goes into the field.
    const int key = event.GetUnicodeKey();
    // Control characters, keys without a character and shortcut combinations pass on. Printable
    // characters are dropped, because the event is not skipped.
    if (key == WXK_NONE || key < ' ' || (event.HasAnyModifiers() && !event.ShiftDown()))
        event.Skip();
}

void CTimeField::onKeyDown(wxKeyEvent &event)
{
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    const std::string text = text_->GetValue().utf8_string();
    const long caret = caretOf();
    TimeFieldEdit edit;
    // Top-row and keypad digits, the separators (space, dot, colon, shifted semicolon), the arrows
    // and the erase keys each map to one TimeFieldText edit at the caret. For example, '7' at
    // caret 3 becomes typeDigit(text, 3, 7).
    if (modifiers == wxMOD_NONE && code >= '0' && code <= '9')
        edit = TimeFieldText::typeDigit(text, caret, code - '0');
    else if (modifiers == wxMOD_NONE && code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        edit = TimeFieldText::typeDigit(text, caret, code - WXK_NUMPAD0);
    else if ((modifiers == wxMOD_SHIFT && (code == ';' || code == ':')) ||
             (modifiers == wxMOD_NONE && (code == ' ' || code == '.' || code == ':')))
        edit = TimeFieldText::nextPart(text, caret);
    else if (modifiers == wxMOD_NONE && (code == WXK_UP || code == WXK_DOWN))
        edit = TimeFieldText::step(text, caret, code == WXK_UP ? 1 : -1);
    else if (modifiers == wxMOD_NONE && code == WXK_BACK)
        edit = TimeFieldText::eraseBack(text, caret);
    else if (modifiers == wxMOD_NONE && code == WXK_DELETE)
        edit = TimeFieldText::eraseForward(text, caret);
    else {
        // Other keys are skipped, so Tab, Home and shortcuts keep their usual effect.
        event.Skip();
        return;
    }
    show(edit.text, edit.caret);
    // A refused digit is said next to the field, never turned into another time.
    if (edit.refusedPart >= 0) {
        wxBell();
        refusalShown_ = true;
        if (onRefusal_)
            onRefusal_(TimeFieldText::refusalText(edit.refusedPart));
    } else if (refusalShown_) {
        refusalShown_ = false;
        if (onRefusal_)
            onRefusal_({});
    }
}

void CTimeField::onSpin(wxSpinEvent &event, int delta)
{
    // Vetoed so the button's own value never changes.
    event.Veto();
    // The field's caret when it has the focus, else where it was when it lost it.
    const long caret = text_->HasFocus() ? caretOf() : caret_;
    const TimeFieldEdit edit = TimeFieldText::step(text_->GetValue().utf8_string(), caret, delta);
    show(edit.text, edit.caret);
}
