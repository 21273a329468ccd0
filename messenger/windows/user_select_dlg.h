#pragma once
// CUserSelect2Dlg: the modal user picker whose face is the picker page (resource 258): the
// partners of a new chat or the users to invite. Its title "<kind word> 선택" over the
// page, a close button, the page's Enter and Esc reaching it as WM_APP_NOTICE 3 (key
// marker 4885). Its serial in the live-window registry is the requester of its searches;
// the main window hands it their replies. The behaviour is CUserPickerLogic.
//
// CUserPicker is the IUserPicker of the program: it runs the dialog.

#include <cstdint>
#include <memory>
#include <string>

#include "messenger/ui/base_dlg.h"
#include "messenger/windows/user_picker_iface.h"
#include "messenger/windows/user_picker_logic.h"
#include "messenger/windows/web_browser.h"
#include "platform/messages.h"

namespace orvi {

class CBandDrag;
class CButtonD;
class COrviAppCore;

inline constexpr int IDC_PICKER_CLOSE = 1006;
inline constexpr int IDC_PICKER_BROWSER = 1028;

class CUserSelect2Dlg : public CBaseDlg, public MessageTarget, public IUserPickerHost {
public:
    CUserSelect2Dlg(wxWindow* parent, COrviAppCore& app);
    ~CUserSelect2Dlg() override;

    // The kind word, the initial user sequences ("," joined) and the window to centre on
    // are set before this; IDOK or IDCANCEL.
    int RunModal();

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<CUserSelect2Dlg*>(this); }
    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent&) override { return false; }

    WindowHandle PickerHandle() const override { return GetTargetHandle(); }
    std::uint32_t PickerSerial() const override { return serial_; }
    void EndPicker(int result) override;

    CUserPickerLogic& Logic() { return *logic_; }
    CWebBrowser2& Browser() { return browser_; }
    wxWindow* reference = nullptr;  // the window to centre on

private:
    CWebBrowser2 browser_{WebWindowKind::Picker};
    std::unique_ptr<CUserPickerLogic> logic_;
    CButtonD* close_ = nullptr;
    std::unique_ptr<CBandDrag> drag_;
    std::uint32_t serial_ = 0;
    int browserTop_ = 0;
};

class CUserPicker : public IUserPicker {
public:
    explicit CUserPicker(COrviAppCore& app) : app_(app) {}
    // *seqs in: the users already taking part; out: the choice.
    int RunUserPicker(const WindowHandle& owner, const std::string& kindWord, std::string* seqs) override;

private:
    COrviAppCore& app_;
};

}  // namespace orvi
