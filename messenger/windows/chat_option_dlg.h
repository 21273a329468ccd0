#pragma once
// The chat font option dialog: a face from the installed fonts and a size. The chat
// window passes its current face and size in and, after OK, reads them back (with the
// background-picture field's text, which has no effect).

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "messenger/ui/base_dlg.h"

namespace orvi {

// The sizes the size box offers.
const std::vector<int>& ChatOptionSizes();
// The enumerated faces the face box lists, in enumeration order: none beginning with "@"
// (the vertical fonts).
std::vector<std::string> ChatOptionFaces(const std::vector<std::string>& enumerated);
// The size box's text as a number: leading blanks, an optional sign and digits; 0 when
// the text does not start with a number.
int ParseChatOptionSize(const std::string& text);

class CChatOption : public CBaseDlg {
public:
    enum : int { IDC_FACE = 1069, IDC_SIZE = 1073, IDC_PICTURE = 1068, IDC_BROWSE = 1010, IDC_OK = 1074, IDC_CANCEL = 1075 };

    // The title (its first 20 characters) and the room id are kept, never shown. faces:
    // the face names to offer; empty takes the installed ones (wxFontEnumerator).
    CChatOption(wxWindow* parent, const std::string& title, std::int64_t roomId, const std::string& face, int size,
                std::vector<std::string> faces = {});

    // OK: face and picture from their controls, size from the size box's text.
    void Confirm();

    const std::string& Face() const { return face_; }
    int Size() const { return size_; }
    const std::string& Picture() const { return picture_; }
    const std::string& Title() const { return title_; }
    std::int64_t RoomId() const { return roomId_; }
    wxChoice* FaceBox() const { return faceBox_; }
    wxComboBox* SizeBox() const { return sizeBox_; }
    wxTextCtrl* PictureEdit() const { return picture_edit_; }

    void OnCustomPaint(wxDC&) override {}
    bool OnPreKeyDown(wxKeyEvent& event) override;

private:
    void SelectCurrent();

    std::string title_;
    std::int64_t roomId_ = 0;
    std::string face_;
    int size_ = 0;
    std::string picture_;
    wxChoice* faceBox_ = nullptr;
    wxComboBox* sizeBox_ = nullptr;
    wxTextCtrl* picture_edit_ = nullptr;
};

}  // namespace orvi
