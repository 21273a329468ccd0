// The call page: missed-call alerts, call forwarding, four numbers and the forward-to
// number. The controls hold the seven call-setting texts until the save.

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/ui/opt_pages.h"
#include "messenger/ui/ui_util.h"

namespace orvi {

namespace {
// The position is the radio's number in both the alert and the forwarding group: "O" stands for
// radio 1, "N" for radio 2. Reordering the radios means reordering these.
const char* const kLetters[3] = {"A", "O", "N"};
}

COptSub4Dlg::COptSub4Dlg(wxWindow* parent, const SettingsContext& context)
    : COptPage(parent, IDD_OPT_SUB4), ctx_(context) {
    const char* alertTexts[3] = {"항상 알림창 떠 있음", "한번만 알림", "알리지 않음"};
    const int alertX[3] = {87, 166, 220};
    for (int i = 0; i < 3; ++i) {
        alert_[i] = new wxRadioButton(this, IDC_OPT4_ALERT_FIRST + i, U8(alertTexts[i]),
                                      DluRect(alertX[i], 10, 70, 10).GetPosition(), wxDefaultSize,
                                      i == 0 ? wxRB_GROUP : 0);
    }
    // Has to be created before the next radio with wxRB_GROUP, which starts a new group. Selecting
    // it turns the three alert radios off.
    alertNone_ = AddNoneRadio(this);
    const char* forwardTexts[3] = {"항상 착신 전환함", "부재중 자동 착신 전환함", "착신전환 하지 않음"};
    for (int i = 0; i < 3; ++i) {
        forward_[i] = new wxRadioButton(this, IDC_OPT4_FORWARD_FIRST + i, U8(forwardTexts[i]),
                                        DluRect(86, 37 + 13 * i, 120, 10).GetPosition(), wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        // The event comes from the user's click, not from SetValue, so LoadCallSettings can set
        // the radios without running OnForwardMode.
        forward_[i]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnForwardMode(); });
    }
    forwardNone_ = AddNoneRadio(this);
    const int radioY[4] = {104, 121, 137, 152};
    const int editY[4] = {103, 119, 135, 151};
    for (int i = 0; i < 4; ++i) {
        target_[i] = new wxRadioButton(this, IDC_OPT4_TARGET_FIRST + i, "", DluRect(86, radioY[i], 12, 10).GetPosition(),
                                       wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        const wxRect edit = DluRect(105, editY[i], 101, 12);
        numbers_[i] = new wxTextCtrl(this, IDC_OPT4_NUMBER_FIRST + i, "", edit.GetPosition(),
                                     wxSize(edit.width, edit.height - 3), wxBORDER_NONE);
        numbers_[i]->SetMaxLength(kCallNumberMaxChars);
        target_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { ClearRadioIfEmpty(i); });
    }
    targetNone_ = AddNoneRadio(this);
    ColourControls();
    // Comes last because it writes to every radio and edit created above.
    LoadCallSettings();
}

// Setting 1 is the alert letter, 2 the forwarding letter, 3 to 6 the four numbers and 7 the number
// to forward to.
void COptSub4Dlg::LoadCallSettings() {
    const COptionInfo& o = ctx_.app->options;
    // Selected first, so that a stored letter outside kLetters leaves the three visible radios
    // off.
    alertNone_->SetValue(true);
    for (int i = 0; i < 3; ++i)
        if (o.CallSetting(1) == kLetters[i]) {
            alert_[i]->SetValue(true);
            break;
        }
    forwardNone_->SetValue(true);
    for (int i = 0; i < 3; ++i)
        if (o.CallSetting(2) == kLetters[i]) {
            forward_[i]->SetValue(true);
            break;
        }
    for (int i = 0; i < 4; ++i) numbers_[i]->ChangeValue(U8(o.CallSetting(3 + i)));
    SelectForwardNumber(true);
    if (o.CallSetting(2) == "N")
        for (auto* e : numbers_) e->Hide();
}

// Selects the row whose stored number equals setting 7, or no row when fromOptions is false. With
// numbers "", "100", "200", "100" and setting 7 "100", row 1 is chosen. Empty numbers are skipped,
// as an empty setting 7 would otherwise match an empty row.
void COptSub4Dlg::SelectForwardNumber(bool fromOptions) {
    const COptionInfo& o = ctx_.app->options;
    const std::string forwardTo = o.CallSetting(7);
    targetNone_->SetValue(true);
    for (int i = 0; i < 4; ++i) {
        const std::string number = o.CallSetting(3 + i);
        if (fromOptions && !number.empty() && number == forwardTo) {
            target_[i]->SetValue(true);
            break;  // one radio of the group: the first such number
        }
    }
}

// Radio 2 means no forwarding: the edits are hidden but keep their text, which Controls still
// reads. The target row is chosen again from the stored options, not from what is typed.
void COptSub4Dlg::OnForwardMode() {
    const bool none = forward_[2]->GetValue();
    for (auto* e : numbers_) e->Show(!none);
    SelectForwardNumber(!none);
}

// Runs after the click has already selected the row, and moves the selection to the hidden radio
// if that row has no number to forward to.
void COptSub4Dlg::ClearRadioIfEmpty(int index) {
    if (numbers_[index]->GetValue().empty() && target_[index]->GetValue()) targetNone_->SetValue(true);
}

// A group whose hidden radio is selected leaves its field at the initial value from CallControls.
CallControls COptSub4Dlg::Controls() const {
    CallControls c;
    for (int i = 0; i < 3; ++i) {
        if (alert_[i]->GetValue()) c.alertRadio = i;
        if (forward_[i]->GetValue()) c.forwardRadio = i;
    }
    for (int i = 0; i < 4; ++i) {
        c.numbers[i] = ToU8(numbers_[i]->GetValue());
        if (target_[i]->GetValue() && c.numberRadio < 0) c.numberRadio = i;
    }
    return c;
}

void COptSub4Dlg::ApplySettings() {
    COrviAppCore& app = *ctx_.app;
    CallTexts old;
    // The array counts from 0 and the settings from 1, so texts[6] further down is setting 7, the
    // number to forward to.
    for (int i = 0; i < 7; ++i) old[i] = app.options.CallSetting(i + 1);
    const CallApply result = ApplyCallSettings(old, Controls());
    // Stored before anything is sent, and also when nothing has to be sent.
    for (int i = 0; i < 7; ++i) app.options.SetCallSetting(i + 1, result.texts[i]);
    if (result.sendRequest) {
        auto p = std::make_unique<CNvPacket>(CMD_CALL_SETTING, SUB_CALL_SETTING_SAVE);
        // The packet carries all seven texts in setting order, not just the changed ones.
        for (const auto& t : result.texts) p->AddString(t);
        p->Finish();
        app.SendPacket(std::move(p));
    }
    // Decided separately from the request above, and skipped when the context supplies no
    // callback.
    if (result.sendNotice && ctx_.sendVoiceNumberNotice) ctx_.sendVoiceNumberNotice(result.noticeForward, result.texts[6]);
}

void COptSub4Dlg::OnCustomPaint(wxDC& dc) {
    DrawHeading(dc, "부재중 통화 알림", 20, 20);
    DrawLine(dc, 50);
    DrawHeading(dc, "착신 전환 설정", 20, 70);
    DrawLine(dc, 150);
    DrawHeading(dc, "착신 번호 설정", 20, 170);
    DrawText(dc, "4개까지 번호를 추가할 수 있고, 선택한 번호로 착신전환 됩니다.", 130, 169, 0x333333);
    dc.SetPen(wxPen(ColorFromRef(0xB3B3B3), 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (auto* e : numbers_) {
        // The frames are painted by the page, not by the edits, so hidden edits must be skipped or
        // empty boxes would remain.
        if (!e->IsShown()) continue;
        const wxRect r = e->GetRect();
        dc.DrawRectangle(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
    }
}

}  // namespace orvi
