#pragma once
// The room title dialog: edits a title of at most 20 UTF-16 units with a live counter and
// sends the new title (CMD_ROOM 31 with the full room id); the title changes in the
// program when the server's notice comes back.

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "messenger/ui/base_dlg.h"

namespace orvi {

class CButtonD;
class CNvPacket;

// "( %d / 20 )" with the text's length in UTF-16 units.
std::string RoomTitleCounterText(const std::string& text);

class CRoomChngDlg : public CBaseDlg {
public:
    enum : int { IDC_CLOSE = 1006, IDC_SAVE = 1042, IDC_CANCEL = 1051, IDC_COUNTER = 1052, IDC_TITLE = 1050 };
    using SendPacketFn = std::function<bool(std::unique_ptr<CNvPacket>)>;

    // The window's left edge is anchorX minus its width, its top anchorY (screen); the
    // title is cut to 20 units.
    CRoomChngDlg(wxWindow* parent, int anchorX, int anchorY, const std::string& title, std::int64_t roomId,
                 SendPacketFn send);

    // Save: an empty title asks for one and the dialog stays; otherwise the rename goes
    // out and the dialog ends with OK.
    void Save();

    std::string TitleText() const;
    std::string CounterText() const;
    wxTextCtrl* TitleEdit() const { return edit_; }

    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent& event) override;

private:
    void Finish(int code);
    void UpdateCounter();
    void LimitTitle();

    std::int64_t roomId_;
    SendPacketFn send_;
    wxBitmap background_;
    wxFont headingFont_;
    CButtonD* close_ = nullptr;
    CButtonD* save_ = nullptr;
    CButtonD* cancel_ = nullptr;
    wxStaticText* counter_ = nullptr;
    wxTextCtrl* edit_ = nullptr;
    bool limiting_ = false;
};

}  // namespace orvi
