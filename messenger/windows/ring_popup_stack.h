#pragma once
// The main window's call pop-ups as the call relay sees them (IRingPopupStack): the
// pop-up list, the pop-ups' placement slots above the tray, the focus kept and the ring
// sound (which returns at once).

#include <wx/window.h>
#include <wx/weakref.h>

#include "messenger/ui/ringing_dlg.h"
#include "messenger/windows/voice_bridge.h"

namespace orvi {

class CRingPopupStack : public IRingPopupStack {
public:
    CRingPopupStack(CRingPopupList& list, RingServices services, IRingActionReport* report)
        : list_(list), services_(std::move(services)), report_(report) {}
    void SetServices(RingServices services) { services_ = std::move(services); }
    void SetReport(IRingActionReport* report) { report_ = report; }

    int Count() const override { return list_.GetCount(); }
    bool LiveAt(int i) const override { return list_.At(i) != nullptr; }
    std::string KeyAt(int i) const override;
    bool IsCallFromAt(int i, const std::string& number) const override;
    void CloseAt(int i) override;
    void PlaceAt(int i, int slot, bool raised) override;
    void MoveToBack(int i) override;
    void Add(const std::string& key) override;
    void ShowIncomingAt(int i, VOICE_LINK_DATA& record, int callerSeq, const std::string& photo) override;
    void ShowMissedAt(int i, const std::string& number) override;
    void KeepFocus() override;
    void PlayRing() override;

private:
    CRingPopupList& list_;
    RingServices services_;
    IRingActionReport* report_;
    wxWeakRef<wxWindow> focus_;
};

}  // namespace orvi
