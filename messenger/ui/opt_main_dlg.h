#pragma once
// COptMainDlg: the options dialog ("환경설정"): four tab buttons over four pages, save and
// cancel. A save reads every page first (a page that refuses keeps the dialog open with
// nothing applied), then applies them in a fixed order: the basic page (start-up options,
// then one profile request), the alert values, the chat page, the call page. Options
// change in memory only (they are written when the program ends). Cancel, Esc and the
// close button apply nothing.

#include <array>
#include <memory>

#include "messenger/ui/base_dlg.h"
#include "messenger/ui/ui_util.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/opt_common.h"

namespace orvi {

class COptSub1Dlg;
class COptSub2Dlg;
class COptSub3Dlg;
class COptSub4Dlg;

inline constexpr int IDD_OPT_MAIN = 220;
inline constexpr int IDC_OPT_CLOSE = 1006;
inline constexpr int IDC_OPT_TAB_FIRST = 1033;  // 1033..1036
// The pages sit this far below their template position.
inline constexpr int kOptPageTop = 82;

class COptMainDlg : public CBaseDlg, public MessageTarget, public CDialogResult {
public:
    explicit COptMainDlg(const SettingsContext& context, wxWindow* parent = nullptr);
    ~COptMainDlg() override;

    // Modal; IDOK after a save, IDCANCEL otherwise.
    int DoModal();
    // The save button: false when a page kept the dialog open.
    bool OnOK();
    void OnCancel();
    void ShowPage(int index);

    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent& event) override;
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<COptMainDlg*>(this); }

    COptSub1Dlg* Page1() const { return page1_; }
    COptSub2Dlg* Page2() const { return page2_; }
    COptSub3Dlg* Page3() const { return page3_; }
    COptSub4Dlg* Page4() const { return page4_; }
    CButtonD* Tab(int i) const { return tabs_[i]; }
    int ShownPage() const;

private:
    void PlacePage(wxWindow* page);

    SettingsContext ctx_;
    wxFont titleFont_;
    ButtonGroup tabGroup_;
    CButtonD* close_ = nullptr;
    std::array<CButtonD*, 4> tabs_{};
    CButtonD* save_ = nullptr;
    CButtonD* cancel_ = nullptr;
    COptSub1Dlg* page1_ = nullptr;
    COptSub2Dlg* page2_ = nullptr;
    COptSub3Dlg* page3_ = nullptr;
    COptSub4Dlg* page4_ = nullptr;
    std::unique_ptr<CBandDrag> drag_;
};

}  // namespace orvi
