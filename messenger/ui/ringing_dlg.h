#pragma once
// CRingingDlg: the pop-up of a call coming in on the softphone line, one per calling
// party. The incoming view ("전화왔습니다.", photo, name and grade, department, number;
// answer, transfer, end) turns into the missed-call view (the time of the call, a red
// counter of missed calls in a row; call back, close) when the call is lost.
//
// The pop-up reports the user's choices to the main window through IRingActionReport
// (action 2: forward the record to the server; action 1: close the pop-up whose key is
// in sVal0) and talks to the softphone through ISoftphone. The main window keeps the
// pop-ups in a CRingPopupList, each titled with its party's key.
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "messenger/core/persist/image.h"
#include "messenger/ui/alert_dlg.h"
#include "messenger/ui/button_d.h"
#include "platform/messages.h"
#include "shared/voice_link.h"

namespace orvi {

class CContactManager;

inline constexpr unsigned WM_RING_ACTION = WM_USER + 1022;  // 2046
inline constexpr unsigned WM_RING_CLOSE = WM_USER + 1023;   // 2047
inline constexpr int kRingActionClose = 1;
inline constexpr int kRingActionForward = 2;
inline constexpr int TIMER_MISSED_CLOSE = 450;
inline constexpr unsigned kMissedCloseMs = 10000;

inline constexpr int IDC_RING_CLOSE = 1006;
inline constexpr int IDC_RING_ANSWER = 1025;
inline constexpr int IDC_RING_TRANSFER = 1056;
inline constexpr int IDC_RING_END = 1057;
inline constexpr int IDC_RING_CALLBACK = 1058;
inline constexpr int IDC_RING_MISSED_CLOSE = 1059;

inline constexpr const char* kSoftphoneMissingText = "소프트폰 실행파일이 존재하지 않습니다";

// The main window's side of WM_RING_ACTION; the record is lent for the call (copy it).
class IRingActionReport {
public:
    virtual ~IRingActionReport() = default;
    virtual void OnRingAction(int action, const VOICE_LINK_DATA& record) = 0;
};

// The softphone as the pop-ups use it.
class ISoftphone {
public:
    virtual ~ISoftphone() = default;
    // Shows the softphone's window, starting the program when it does not run (the
    // owner is the window its messages belong to).
    virtual void ShowOrStart(const WindowHandle& owner) = 0;
    // Sends a record to the softphone's window; dropped when no window answers.
    virtual void Send(const VOICE_LINK_DATA& record) = 0;
};

// The softphone over the window link: the window of class and title "ORVIVoice"; the
// program <program folder>/ORVIVoice/ORVIVoice started with "ORVI" and looked for up to
// 100 times, 1 ms apart. A missing program or a failed start is told in a message box.
class CSoftphoneLink : public ISoftphone {
public:
    void ShowOrStart(const WindowHandle& owner) override;
    void Send(const VOICE_LINK_DATA& record) override;
    static std::string ProgramPath();
};

// What a pop-up reads besides its record.
struct RingServices {
    const CContactManager* contacts = nullptr;
    std::function<std::string()> callAlertMode;  // "A", "O" or "N"
    std::function<std::string()> ownExtension;
    ISoftphone* softphone = nullptr;
};

// "부재중 전화 - 오전 12:05": hours up to 12 are 오전, later ones 오후 and hour − 12;
// hour and minute −1 when the time is unknown.
std::string MissedCallTitle(int hour, int minute);

class CRingingDlg : public CRingDialog, public MessageTarget {
public:
    CRingingDlg(const std::string& key, const RingServices& services);
    ~CRingingDlg() override;

    void SetReportWindow(IRingActionReport* report) { report_ = report; }
    // The incoming view for a call; the record goes to the softphone (an address-book
    // caller's name and second line put into the given record first).
    void ShowIncomingCall(VOICE_LINK_DATA& record, int callerUserSeq, const std::string& photoPath);
    void ShowMissedCall(const std::string& number);
    bool IsCallFrom(const std::string& number) const { return number == number_; }
    void EnsureSoftphone();

    const std::string& Key() const { return key_; }
    const std::string& Title() const { return title_; }
    const std::string& NameLine() const { return nameLine_; }
    const std::string& Department() const { return department_; }
    const std::string& Counter() const { return counter_; }
    const std::string& Phone() const { return phone_; }
    const std::string& Number() const { return number_; }
    const std::string& PhotoPath() const { return photoPath_; }
    int MissedCount() const { return missedCount_; }
    bool Incoming() const { return incoming_; }
    bool CallerKnown() const { return callerKnown_; }
    const VOICE_LINK_DATA& Record() const { return record_; }
    std::time_t CallTime() const { return callTime_; }
    void SetCallTime(std::time_t t) { callTime_ = t; }
    // A button's click, as the user's.
    void Click(int id);

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPopupTimer(int id) override;
    bool PaintBackground(wxDC& dc) override;

private:
    CButtonD* MakeButton(int id, const char* caption, const char* tip, const wxPoint& pos, const char* up,
                         const char* down, bool drawText);
    void ShowButtons(bool incoming);
    void LoadBackground(const char* name);
    void CloseRequest();
    void OnButton(wxCommandEvent& e);
    std::string OwnExtension() const;
    std::string AlertMode() const;

    std::string key_;
    RingServices services_;
    IRingActionReport* report_ = nullptr;
    int missedTimer_ = 0;
    CRingStyleDefault painter_;
    wxFont titleFont_, largeFont_, deptFont_;
    CImage photo_;
    wxImage photoDecoded_;
    wxBitmap background_;
    std::string title_, nameLine_, department_, counter_, number_, phone_, photoPath_;
    VOICE_LINK_DATA record_{};
    std::time_t callTime_;
    int missedCount_ = 0;
    bool counted_ = false;
    bool incoming_ = false;
    bool callerKnown_ = false;
};

// The main window's list of call pop-ups in stacking order (it owns the list; the
// pop-ups are top-level windows). Titles are compared exactly; entries whose pop-up is
// gone read as null and are skipped.
class CRingPopupList {
public:
    ~CRingPopupList();  // destroys the pop-ups still listed
    // A new hidden pop-up titled with the key, appended.
    CRingingDlg* AddRingPopup(const std::string& key, const RingServices& services, IRingActionReport* report);
    // The first pop-up titled with the key; entries of pop-ups that are gone are dropped
    // on the way.
    CRingingDlg* FindRingPopup(const std::string& key);
    // The first pop-up titled with the key is taken out and destroyed; no other moves.
    void CloseRingPopups(const std::string& key);
    // Takes the first entry of the pop-up out; the pop-up is not touched.
    void RemoveRingPopup(CRingingDlg* popup);
    void MoveRingPopupToBack(const std::string& key);
    // The entry at the index when it is there, live and titled otherwise than the key.
    CRingingDlg* GetOtherRingPopupAt(int index, const std::string& key) const;
    int GetCount() const { return static_cast<int>(items_.size()); }
    CRingingDlg* At(int index) const;

private:
    static bool Live(const CRingingDlg* p);
    std::vector<wxWeakRef<CRingingDlg>> items_;
};

}  // namespace orvi
