/*
 * Supplies the parts that the call windows, the keypad and the list pages are put together from:
 * skinned controls, fonts, the caller's picture, the dial keys and a drawing of a page's children
 * into a DC. Font face and texts come from theApp, so it has to be set up before a window is
 * built. Toolkit key codes are only translated here; what a key does is decided by
 * DialKeyForKeyDown.
 */
#include "softphone/app/call_window_parts.h"

#include <wx/dcmemory.h>
#include <wx/log.h>

#include "softphone/app/picture_ex.h"
#include "softphone/app/skin.h"
#include "softphone/core/caller_picture_box.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

CGdipButton* MakeSkinButton(wxWindow* parent, int id, int stdImage, int altImage, const wxRect& rect,
                            const wxString& caption) {
    // The parent window owns the control and destroys it, so callers keep plain pointers and do
    // not delete them.
    auto* b = new CGdipButton(parent, id, caption, rect.GetPosition(), rect.GetSize());
    b->LoadStdImage(stdImage);
    if (altImage) b->LoadAltImage(altImage);
    return b;
}

CPhoneEdit* MakeInfoEdit(wxWindow* parent, int id, const wxRect& rect, const wxColour& back,
                         const wxColour& text, const wxFont& font) {
    // Read-only holds for the user; the program still sets the text through ChangeValue.
    auto* e = new CPhoneEdit(parent, id, wxEmptyString, rect.GetPosition(), rect.GetSize(),
                             wxTE_READONLY | wxTE_CENTRE | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxBORDER_NONE);
    e->SetBackColor(back);
    e->SetTextColor(text);
    e->SetFont(font);
    return e;
}

wxFont CallTextFont() {
    return MakePixelFont(theApp.m_strFontFace, 14, true);
}
wxFont NumberFont() {
    return MakePixelFont(theApp.m_strFontFace, 16, true);
}

wxImage LoadCallerPicture(const std::string& path) {
    if (path.empty()) return wxImage();
    // Keeps wxWidgets from reporting an unreadable file; the caller just gets an invalid image.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path)) || !image.IsOk()) return wxImage();
    return image;
}

void DrawCallerPicture(wxDC& dc, const wxImage& picture, int originX, int originY) {
    if (!picture.IsOk()) return;
    const CallerPictureBox box =
        CallerPictureBoxFor(picture.GetWidth(), picture.GetHeight(), originX, originY);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(box.x, box.y, box.width, box.height);
    // Scale needs sizes above zero, so without them the box ends as its white fill.
    if (box.drawWidth <= 0 || box.drawHeight <= 0) return;
    const wxImage scaled = picture.Scale(box.drawWidth, box.drawHeight, wxIMAGE_QUALITY_NORMAL);
    // GetSubImage needs a rectangle inside the image, hence the smaller of both sizes: 200 scaled
    // pixels in a box 161 wide would be cut to the left 161.
    const wxImage cut = scaled.GetSubImage(
        wxRect(0, 0, std::min(box.width, scaled.GetWidth()), std::min(box.height, scaled.GetHeight())));
    dc.DrawBitmap(wxBitmap(cut), box.x, box.y, true);
}

DialKeyAction DialActionForKey(int code, bool shift) {
    int c = code;
    bool numpad = false;
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) {
        // Numpad codes lie above WXK_START, so they are mapped before the range check below would
        // drop them. WXK_NUMPAD7 becomes '7' with numpad set.
        c = '0' + (code - WXK_NUMPAD0);
        numpad = true;
    } else if (code == WXK_NUMPAD_MULTIPLY || code == WXK_MULTIPLY) {
        c = '*';
        numpad = true;
    } else if (code == WXK_BACK) {
        c = kDialKeyBackspace;
    } else if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        c = kDialKeyEnter;
    } else if (code >= WXK_START || code < 0 || code > 127) {
        // Function keys, arrows and codes outside ASCII give a default action.
        return {};
    }
    return DialKeyForKeyDown(c, shift, numpad);
}

void RenderChildren(wxDC& dc, wxWindow* page) {
    for (wxWindow* child : page->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        const wxRect r = child->GetRect();
        if (r.width <= 0 || r.height <= 0) continue;
        // Each child into a picture of its own, then onto the page's.
        wxBitmap bmp(r.width, r.height, 24);
        {
            // The block ends this DC before the bitmap is drawn onto the page. A child of a type
            // not tested for here is left out by the continue.
            wxMemoryDC cdc(bmp);
            cdc.SetBackground(wxBrush(page->GetBackgroundColour()));
            cdc.Clear();
            if (auto* button = dynamic_cast<CGdipButton*>(child)) {
                button->Render(cdc);
            } else if (auto* custom = dynamic_cast<CCustomButton*>(child)) {
                custom->Render(cdc);
            } else if (auto* picture = dynamic_cast<CPictureEx*>(child)) {
                picture->Render(cdc);
            } else if (auto* edit = dynamic_cast<CPhoneEdit*>(child)) {
                cdc.SetBackground(wxBrush(edit->GetBackgroundColour()));
                cdc.Clear();
                cdc.SetFont(edit->GetFont());
                cdc.SetTextForeground(edit->GetForegroundColour());
                cdc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
                const wxString text = edit->GetValue();
                const wxSize ext = cdc.GetTextExtent(text);
                // In a field 318 wide, a text 100 wide starts at 109.
                cdc.DrawText(text, (r.width - ext.x) / 2, (r.height - ext.y) / 2);
            } else {
                continue;
            }
        }
        dc.DrawBitmap(bmp, r.x, r.y);
    }
}

// The twelve keys in the order 1..9, *, 0, #: id, character, images, column and row.
const DialKey kDialKeys[12] = {
    {1003, '1', 153, 154, 0, 0}, {1004, '2', 155, 156, 1, 0}, {1005, '3', 157, 158, 2, 0},
    {1006, '4', 159, 160, 0, 1}, {1007, '5', 161, 162, 1, 1}, {1008, '6', 163, 164, 2, 1},
    {1009, '7', 165, 166, 0, 2}, {1010, '8', 167, 168, 1, 2}, {1011, '9', 169, 170, 2, 2},
    {1031, '*', 183, 184, 0, 3}, {1012, '0', 151, 152, 1, 3}, {1033, '#', 181, 182, 2, 3},
};

// Gives null for an id that is no dial key, so a button handler can go on to its other ids.
const DialKey* DialKeyById(int id) {
    for (const auto& k : kDialKeys)
        if (k.id == id) return &k;
    return nullptr;
}

void MakeDialKeys(wxWindow* parent, std::array<CGdipButton*, 12>& keys, int top) {
    for (int i = 0; i < 12; ++i) {
        const DialKey& k = kDialKeys[i];
        // With top 114 the '5' (column 1, row 1) lands at 112, 168, and the '#' (column 2, row 3)
        // at 218, 276, ending at 314, 320.
        keys[i] = MakeSkinButton(parent, k.id, k.stdImage, k.altImage,
                                 wxRect(6 + 106 * k.column, top + 54 * k.row, 96, 44), wxString(k.ch));
    }
}

wxString Text(unsigned id) {
    return wxString::FromUTF8(theApp.LoadText(id));
}

}  // namespace orvi::softphone
