#pragma once
// The pages of the main window and the incoming-call window, as the main window knows
// them. Each kind has a base class with the operations the main window calls; the
// windows that fill them derive from these classes and are made by the factories in
// PageFactories(), which the program may replace before the main window is created.
// The default factories make the plain pages below: an empty page, a dial page that
// only asks the messenger to dial, a call page that only follows the call state, and an
// incoming-call window that shows the caller.

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>
#include <string>

#include "softphone/core/call_controller.h"

namespace orvi::softphone {

class CORVIVoiceDlg;

class CVoicePage : public wxPanel {
public:
    CVoicePage(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size, const wxString& name);
    CORVIVoiceDlg* Owner() const { return owner_; }
    // True when the page handles this key itself (Enter and Esc otherwise end the main window).
    virtual bool HandlesKey(int keyCode) const;
    // The page was shown (or hidden); the history page reloads on a show.
    virtual void OnPageShown(bool shown);
    // A text drawn in the middle of an empty page ("" for none).
    void SetHint(const wxString& hint);
    // Draws the page as a paint does.
    virtual void Render(wxDC& dc);

protected:
    void OnPaint(wxPaintEvent&);

private:
    CORVIVoiceDlg* owner_;
    wxString hint_;
};

class CDialPage : public CVoicePage {
public:
    using CVoicePage::CVoicePage;
    virtual void SetNumber(const std::string& number) { number_ = number; }
    const std::string& Number() const { return number_; }
    // Places the call to the number: asks the messenger (unless noSend) and shows the call window.
    virtual void Dial(bool noSend, bool allowPrefix);
    virtual void SetNumberAndDial(const std::string& number);
    virtual void RefreshNumberDisplay() {}

protected:
    std::string number_;
};

class CCallPage : public CVoicePage {
public:
    CCallPage(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size, const wxString& name);
    virtual void SetImagePath(const std::string& path) { imagePath_ = path; }
    // A new call begins: the texts and the picture of the earlier one go.
    virtual void ResetCallInfo();
    // Fills only those of the four texts that are still empty.
    virtual void SetCallInfo(const std::string& name, const std::string& position, const std::string& dept,
                             const std::string& number);
    virtual void SetLook(CallWindowLook look);
    // The end action of the in-call keypad: ended flag, "C" after 100 ms, ended look.
    virtual void EndFromKeypad();
    CallWindowLook Look() const { return look_; }
    // A call was shown and no call state has come yet.
    bool Connecting() const { return connecting_; }
    const std::string& ImagePath() const { return imagePath_; }
    const std::string& ShownName() const { return name_; }
    const std::string& ShownNumber() const { return number_; }
    void Render(wxDC& dc) override;

protected:
    std::string imagePath_, name_, position_, dept_, number_;
    CallWindowLook look_ = CallWindowLook::Talking;
    bool inCall_ = false;
    bool connecting_ = false;
    wxTimer endTimer_;    // back to the return page 2000 ms after the end
    wxTimer sendTimer_;   // the "C" record 100 ms after the press
};

class CKeypadPage : public CVoicePage {
public:
    using CVoicePage::CVoicePage;
    virtual void DisableCancel() { cancelDisabled_ = true; }
    bool CancelDisabled() const { return cancelDisabled_; }
    // The page was closed for good (cancel, end): the next showing builds it anew, as a
    // page made now, while what it keeps (the number) stays.
    bool NeedsRebuild() const { return needsRebuild_; }
    virtual void Rebuild() {
        needsRebuild_ = false;
        cancelDisabled_ = false;
    }

protected:
    void MarkForRebuild() { needsRebuild_ = true; }
    bool cancelDisabled_ = false;
    bool needsRebuild_ = false;
};

// The incoming-call window: its own top-level window, owned by the main window and
// placed over it.
class CIncomingWindow : public wxDialog {
public:
    explicit CIncomingWindow(CORVIVoiceDlg* owner);
    virtual void SetCallerImage(const std::string& path) { image_ = path; }
    const std::string& CallerImage() const { return image_; }
    void Render(wxDC& dc);

protected:
    void OnPaint(wxPaintEvent&);
    CORVIVoiceDlg* owner_;
    std::string image_;
};

struct VoicePageFactories {
    using Maker = std::function<CVoicePage*(CORVIVoiceDlg*, const wxPoint&, const wxSize&)>;
    Maker contacts;
    Maker history;
    std::function<CDialPage*(CORVIVoiceDlg*, const wxPoint&, const wxSize&)> dial;
    std::function<CCallPage*(CORVIVoiceDlg*, const wxPoint&, const wxSize&)> call;
    std::function<CKeypadPage*(CORVIVoiceDlg*, const wxPoint&, const wxSize&)> keypad;
    std::function<CIncomingWindow*(CORVIVoiceDlg*)> incoming;
};
// The process's factories (the defaults until replaced).
VoicePageFactories& PageFactories();

}  // namespace orvi::softphone
