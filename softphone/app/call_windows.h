#pragma once
// The softphone's call windows over the main window's page bases:
//   CCallIncommingDlg   the incoming-call pop-up (caller, ringing animation, accept,
//                       switch, reject); its buttons post WM_CALL_STATE to the main window;
//   CCallUpDlg          the call window (status, picture or state animation, caller texts,
//                       keypad, transfer, hold, end); back to the return page 2 s after the end;
//   CCallUpDialpadDlg   the in-call keypad: tones to the engine adapter, or a transfer number;
//   CDialDlg            the dial page: twelve keys and the keyboard, dashes, call, erase,
//                       the function key.
// InstallCallWindows() makes the main window build these in place of the plain pages.

#include <wx/image.h>

#include <array>
#include <string>

#include "softphone/app/call_window_parts.h"
#include "softphone/app/picture_ex.h"
#include "softphone/app/skin.h"
#include "softphone/app/small_controls.h"
#include "softphone/app/voice_pages.h"
#include "softphone/core/account_settings.h"

namespace orvi::softphone {

// The animations below the program folder.
std::string AnimationPath(const char* name);

class CCallIncommingDlg : public CIncomingWindow {
public:
    explicit CCallIncommingDlg(CORVIVoiceDlg* owner);
    void SetCallerImage(const std::string& path) override;
    // The window's picture as it paints, with its children (screenshots).
    wxBitmap RenderPicture();
    CPictureEx* Animation() const { return animation_; }
    CPhoneEdit* Field(int id) const;
    CGdipButton* ButtonById(int id) const;
    bool HasCallerPicture() const { return picture_.IsOk(); }

private:
    void OnPaintWindow(wxPaintEvent&);
    void DrawBackground(wxDC& dc);
    void OnButtonClick(wxCommandEvent& e);

    wxImage picture_;
    CPictureEx* animation_ = nullptr;
    CPhoneEdit *heading_ = nullptr, *name_ = nullptr, *position_ = nullptr, *dept_ = nullptr,
               *number_ = nullptr;
    CGdipButton *accept_ = nullptr, *switch_ = nullptr, *reject_ = nullptr, *close_ = nullptr;
};

class CCallUpDlg : public CCallPage, public SkinBackground {
public:
    CCallUpDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size);

    // CCallPage.
    void SetImagePath(const std::string& path) override;
    void ResetCallInfo() override;
    void SetCallInfo(const std::string& name, const std::string& position, const std::string& dept,
                     const std::string& number) override;
    void SetLook(CallWindowLook look) override;
    void EndFromKeypad() override { OnEnd(); }
    // The page's own background (as it paints; the children paint themselves).
    void Render(wxDC& dc) override;
    // The page with its children, as one picture (screenshots).
    void RenderPage(wxDC& dc);
    bool HandlesKey(int keyCode) const override;

    void SetTalkingState();
    void SetSwitchingState();
    void SetHeldState();
    void SetResumedState();
    void SetEndedState();
    void OnEnd();
    void OnHold();
    void OnKeypad();
    void OnTransfer();

    bool Held() const { return held_; }
    wxString StatusText() const;
    // The animation file last started ("" when none).
    const std::string& ShownAnimation() const { return animationFile_; }
    CPictureEx* Animation() const { return animation_; }
    CGdipButton* ButtonById(int id) const;
    CCustomButton* EndButton() const { return end_; }
    CPhoneEdit* Field(int id) const;

    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

private:
    void BuildState();
    void ShowAnimation(const char* name);
    void EnableCallButtons(bool on);
    void SetStatus(const wxString& text);
    void OnButtonClick(wxCommandEvent& e);
    void OnKey(wxKeyEvent& e);

    wxImage picture_;
    bool switching_ = false;
    bool held_ = false;
    std::string animationFile_;
    CGdipButton *topBar_ = nullptr, *hold_ = nullptr, *keypad_ = nullptr, *transfer_ = nullptr;
    CCustomButton* end_ = nullptr;
    CPictureEx* animation_ = nullptr;
    CPhoneEdit *status_ = nullptr, *name_ = nullptr, *position_ = nullptr, *dept_ = nullptr,
               *number_ = nullptr;
};

class CCallUpDialpadDlg : public CKeypadPage, public SkinBackground {
public:
    CCallUpDialpadDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size);

    void DisableCancel() override;
    void Rebuild() override;
    void OnPageShown(bool shown) override;
    void Render(wxDC& dc) override;
    void RenderPage(wxDC& dc);
    bool HandlesKey(int keyCode) const override;

    void AppendDigit(char key);
    // A key as its button gives it: added, and sent as a tone in tone mode.
    void PressKey(char key);
    int SendDigit(char key);
    void OnErase();
    void OnTransfer();
    void OnCloseKeypad();
    void OnCancelTransfer();
    void OnEnd();
    // A key-down as the keyboard gives it; true when the page took it.
    bool HandleKeyDown(int wxKeyCode, bool shift);
    // The engine's account from the stored settings (no control of the page runs it): with
    // the six required values the adapter gets them and the main window as its notify
    // window, otherwise its started flag is cleared.
    void ApplyStoredAccount(VoipAccountTarget& adapter = EngineAccountTarget());

    int Mode() const { return mode_; }
    const std::string& Number() const { return number_; }
    wxString DisplayText() const;
    CGdipButton* ButtonById(int id) const;

    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

private:
    void ApplyMode();
    void OnButtonClick(wxCommandEvent& e);
    void OnKey(wxKeyEvent& e);

    int mode_ = 0;
    std::string number_;
    CPhoneEdit* display_ = nullptr;
    CGdipButton *topBar_ = nullptr, *close_ = nullptr, *transfer_ = nullptr, *cancel_ = nullptr;
    std::array<CGdipButton*, 12> keys_{};
    CCustomButton* end_ = nullptr;
};

class CDialDlg : public CDialPage, public SkinBackground {
public:
    CDialDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size);

    void SetNumberAndDial(const std::string& number) override;
    void RefreshNumberDisplay() override;
    void OnPageShown(bool shown) override;
    void Render(wxDC& dc) override;
    void RenderPage(wxDC& dc);
    bool HandlesKey(int keyCode) const override;

    void AppendDigit(const std::string& key);
    void OnCall();
    void OnErase();
    void OnFunctionKey();
    // A key-down as the keyboard gives it; true when the page took it.
    bool HandleKeyDown(int wxKeyCode, bool shift);
    // The engine's account from the stored settings (no control of the page runs it): with
    // the six required values the adapter gets them and the main window as its notify
    // window, otherwise its started flag is cleared.
    void ApplyStoredAccount(VoipAccountTarget& adapter = EngineAccountTarget());

    wxString DisplayText() const;
    bool BackspaceFlag() const { return backspace_; }
    CGdipButton* ButtonById(int id) const;

    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

private:
    void UpdateDisplay();
    void OnButtonClick(wxCommandEvent& e);
    void OnKey(wxKeyEvent& e);

    bool backspace_ = false;
    CPhoneEdit* display_ = nullptr;
    CPhoneEdit* second_ = nullptr;
    CGdipButton *call_ = nullptr, *erase_ = nullptr, *function_ = nullptr;
    std::array<CGdipButton*, 12> keys_{};
};

// Makes the main window build the call windows and the dial page.
void InstallCallWindows();

}  // namespace orvi::softphone
