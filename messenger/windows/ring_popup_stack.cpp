/*
 * Turns index-based requests into operations on the pop-up windows held in a shared list. An index
 * whose entry is null is ignored or answers empty or false. ShowIncomingAt and KeepFocus work as a
 * pair through the remembered focus window.
 */
#include "messenger/windows/ring_popup_stack.h"

#include "platform/sound.h"

namespace orvi {

std::string CRingPopupStack::KeyAt(int i) const {
    CRingingDlg* p = list_.At(i);
    return p ? p->Key() : std::string();
}

bool CRingPopupStack::IsCallFromAt(int i, const std::string& number) const {
    CRingingDlg* p = list_.At(i);
    return p && p->IsCallFrom(number);
}

void CRingPopupStack::CloseAt(int i) {
    CRingingDlg* p = list_.At(i);
    if (!p) return;
    // Unlisted first, so the list no longer hands out a window that is being destroyed.
    list_.RemoveRingPopup(p);
    p->Hide();
    p->Destroy();
}

void CRingPopupStack::PlaceAt(int i, int slot, bool raised) {
    CRingingDlg* p = list_.At(i);
    if (!p) return;
    if (raised) p->PlaceAboveTrayRaised(slot);
    else p->PlaceAboveTray(slot);
}

void CRingPopupStack::MoveToBack(int i) {
    if (CRingingDlg* p = list_.At(i)) list_.MoveRingPopupToBack(p->Key());
}

void CRingPopupStack::Add(const std::string& key) { list_.AddRingPopup(key, services_, report_); }

void CRingPopupStack::ShowIncomingAt(int i, VOICE_LINK_DATA& record, int callerSeq, const std::string& photo) {
    CRingingDlg* p = list_.At(i);
    if (!p) return;
    // Taken before the pop-up is shown, since showing it can move the focus.
    focus_ = wxWindow::FindFocus();
    p->ShowIncomingCall(record, callerSeq, photo);
}

void CRingPopupStack::ShowMissedAt(int i, const std::string& number) {
    if (CRingingDlg* p = list_.At(i)) p->ShowMissedCall(number);
}

void CRingPopupStack::KeepFocus() {
    // The weak reference is null if that window has been destroyed meanwhile. Clearing it makes a
    // second call do nothing.
    wxWindow* w = focus_.get();
    focus_ = nullptr;
    if (w && w != wxWindow::FindFocus()) w->SetFocus();
}

void CRingPopupStack::PlayRing() { PlaySoundResource(kSoundAlert); }

}  // namespace orvi
