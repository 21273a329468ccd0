#pragma once
// What the options dialog, its pages, the password change and the picture preview
// share: the settings context (the session, and what they need of the main window and
// the desktop, each replaceable in tests), the pages' base with its keys, the headings'
// font and the skin's separator line, and the picture decode for drawing.

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/image.h>

#include <functional>
#include <string>

#include "messenger/core/persist/image.h"
#include "messenger/ui/base_dlg.h"
#include "platform/messages.h"

class wxDialog;
class wxRadioButton;

namespace orvi {

class CButtonD;

class COrviAppCore;

// A chat window as the options dialog sees it: it takes the saved chat face and size.
// The chat window implements it beside IChatWindow.
class IChatFontTarget {
public:
    virtual ~IChatFontTarget() = default;
    virtual void ApplyFont() = 0;
};

// The image filter of the open and save dialogs ("이미지파일|*.jpg;...|모든파일|*.*|"),
// with the upper-case patterns too: GTK matches patterns case-sensitively.
std::string ImageFileFilter();

struct SettingsContext {
    COrviAppCore* app = nullptr;
    // The main window's profile card on its page; null while there is no main window.
    std::function<void()> updateMyInfoOnPage;
    // Every chat window of the main window takes the new font; null without one.
    std::function<void()> applyFontToChats;
    // The forward-number notice to the call side (CMD_VOICE 11 "F").
    std::function<void(int on, const std::string& number)> sendVoiceNumberNotice;
    // The open-file dialog of the photo button: the chosen path, empty for cancel. The
    // desktop's by default.
    std::function<std::string(wxWindow* owner)> choosePhotoFile;
    // The folder picker of the download folder: the chosen folder, empty for cancel.
    std::function<std::string(wxWindow* owner, const std::string& start)> chooseFolder;
};

// The desktop's choosers (a file dialog with ImageFileFilter, the kit's CPathDialog).
std::string ChoosePhotoFileWithDialog(wxWindow* owner);
std::string ChooseFolderWithDialog(wxWindow* owner, const std::string& start);

// One settings page: a child panel of the options dialog that receives window messages
// (the image-ready notice). Its keys: Enter is swallowed, Esc cancels the dialog; keys
// for the page itself are left to it.
class COptPage : public CBasePanel, public MessageTarget {
public:
    COptPage(wxWindow* parent, int templateId);
    ~COptPage() override;
    bool OnPreKeyDown(wxKeyEvent& event) override;
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<COptPage*>(this); }
    int TemplateId() const { return templateId_; }
    // Reads the controls into the page's values; false keeps the dialog open.
    virtual bool ReadControls() { return true; }

protected:
    virtual void OnAppNotice(WPARAM, LPARAM) {}
    // The headings: bold 9-point "굴림체" in RGB(120, 106, 162).
    void DrawHeading(wxDC& dc, const std::string& text, int x, int y);
    void DrawText(wxDC& dc, const std::string& text, int x, int y, std::uint32_t colorRef);
    void DrawLine(wxDC& dc, int y);
    // RGB(119, 119, 119) for edits, RGB(51, 51, 51) for the other controls.
    void ColourControls();

    wxFont headingFont_;
    wxBitmap line_;

private:
    int templateId_;
};

// A hidden last member of the radio group created just before it: selecting it clears
// the group (a group of the toolkit always holds one selected radio).
wxRadioButton* AddNoneRadio(wxWindow* parent);

// The "X" of the dialogs' title bands (tooltip "닫기").
CButtonD* MakePopupCloseButton(wxWindow* parent, int id, const wxRect& rect);
// A skin button with its caption drawn over it, keyed with magenta; hover shows down.
CButtonD* MakeCaptionButton(wxWindow* parent, int id, const char* text, const wxRect& rect, const std::string& up,
                            const std::string& down, std::uint32_t textColorRef = 0);

// The result of a dialog that runs modally in the program and shown without its own loop
// in tests: IDOK or IDCANCEL once it ended.
class CDialogResult {
public:
    int Result() const { return result_; }
    bool Ended() const { return ended_; }

protected:
    int RunModal(wxDialog* self);
    // Ends the modal loop, or hides the dialog when it runs none.
    void EndWith(wxDialog* self, int result);

private:
    int result_ = 0;
    bool ended_ = false;
};

// A dialog's title band: RGB(242, 242, 242) over the top `height` pixels, the title in
// the heading font at (x, y) in RGB(75, 61, 109), and with `underline` a line of
// RGB(90, 83, 139) along the band's last row.
void DrawTitleBand(wxDC& dc, int width, int height, const std::string& title, const wxFont& font, int x, int y,
                   bool underline);

// The bold 9-point "굴림체" of the headings and captions.
wxFont SettingsHeadingFont();
// The picture as the toolkit draws it (invalid when it holds none or does not decode).
wxImage ToWxImage(const CImage& image);

}  // namespace orvi
