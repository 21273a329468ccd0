/*
 * Translates both ways between softphone link records and server voice packets, and decides how
 * the call pop-ups change. A record from the softphone is checked and queued by OnCopyData, then
 * taken out by OnVoiceRecordMessage and passed to OnVoiceRecord, which acts through the handler.
 * In the other direction BuildVoiceEventRelay only computes a record and flags; sending it and
 * calling UpdateRingPopups are separate steps for the caller. The only state kept here is
 * CVoiceLinkEnd's inbox and last record.
 */
#include "messenger/windows/voice_bridge.h"

#include <sys/stat.h>

#include <cstring>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "shared/text_util.h"

namespace orvi {

std::string OwnExtension(const _ST_PHONE_INFO& phone) { return phone.texts[0]; }

std::string OwnExtension(const COrviAppCore& app) { return OwnExtension(app.GetPhoneInfo()); }

bool ProgramFileExists(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts, while a directory or a
    // dangling link does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Failure is kept apart from success in the result: a failed start whose instApp is above 32
// returns 0, and a start that worked with instApp at 32 or below returns SE_SUCCESS. On failure
// *pid is -1, and on success *lastError is 0.
int StartProgram(const std::string& path, const std::vector<std::string>& args, int* lastError, int* pid) {
    ShellExecuteInfo info;
    info.verb = "open";
    info.file = path;
    info.parameters = args;
    info.show = SW_SHOW;
    const bool ok = ShellExecuteEx(info);
    if (lastError) *lastError = ok ? 0 : info.lastError;
    if (pid) *pid = ok ? static_cast<int>(info.pid) : -1;
    if (ok) return info.instApp > 32 ? info.instApp : SE_SUCCESS;
    return info.instApp > 32 ? 0 : info.instApp;
}

bool SendVoiceCopyData(const VOICE_LINK_DATA& record) {
    return SendVoiceLinkRecord(kSoftphoneWindowClass, kSoftphoneWindowTitle, record);
}

std::unique_ptr<CNvPacket> BuildVoiceEventPacket(const VOICE_LINK_DATA& record, const std::string& ownExtension) {
    const std::string kind = GetVoiceField(record.sVal0);
    // Only dials are rewritten. "1234" has 4 characters and goes as "I", "01012345678" has 11 and
    // keeps sVal1; an empty number also counts as short.
    std::string subKind = GetVoiceField(record.sVal1);
    // Numbers are counted in characters, as the softphone shows them.
    if (kind == VOICE_LINK_DIAL && GetVoiceField16(record.sVal2, kVoiceLinkTextUnits).size() < 6) subKind = "I";
    auto p = std::make_unique<CNvPacket>(CMD_VOICE, SUB_VOICE_LINK);
    p->AddString(kind);
    p->AddString(subKind);
    p->AddString(GetVoiceField(record.sVal2));
    p->AddString(ownExtension);
    p->AddString(GetVoiceField(record.sVal4));
    p->Finish();
    return p;
}

bool SendVoiceEventPacket(COrviAppCore& app, const VOICE_LINK_DATA& record) {
    return app.SendPacket(BuildVoiceEventPacket(record, OwnExtension(app)));
}

std::unique_ptr<CNvPacket> BuildVoiceNumberNotice(int on, const std::string& text, const std::string& ownExtension) {
    auto p = std::make_unique<CNvPacket>(CMD_VOICE, SUB_VOICE_LINK);
    p->AddString("F");
    p->AddString(std::to_string(on));
    p->AddString(text);
    p->AddString(ownExtension);
    // The empty last text keeps this packet at the same five texts as BuildVoiceEventPacket, which
    // shares its command and sub-command.
    p->AddString("");
    p->Finish();
    return p;
}

bool SendVoiceNumberNotice(COrviAppCore& app, int on, const std::string& text) {
    return app.SendPacket(BuildVoiceNumberNotice(on, text, OwnExtension(app)));
}

CVoiceLinkEnd::CVoiceLinkEnd(WindowHandle owner) : inbox_(std::move(owner), WM_VOICE_RECORD, true) {}

void CVoiceLinkEnd::SetOwner(WindowHandle owner) { inbox_.SetOwner(std::move(owner), WM_VOICE_RECORD); }

bool CVoiceLinkEnd::OnCopyData(const COPYDATASTRUCT* block) {
    // The exact size test comes before the read of nMenu below, so those four bytes are known to
    // be inside the block.
    if (!block || block->dwData != kVoiceLinkCopyDataId || block->cbData != kVoiceLinkRecordSize || !block->lpData)
        return false;
    std::int32_t nMenu = 0;
    // Copied out rather than read through a cast, since lpData is an untyped pointer with no
    // promised alignment.
    std::memcpy(&nMenu, block->lpData, sizeof nMenu);
    // Only the softphone's records; one that claims to come from a messenger is not ours.
    if (nMenu != kVoiceLinkFromSoftphone) return false;
    VOICE_LINK_DATA copy;
    if (!inbox_.Accept(block, &copy)) return false;
    CopyVoiceRecord(record_, copy);
    return true;
}

bool CVoiceLinkEnd::OnVoiceRecordMessage(IVoiceRecordHandler& handler) {
    VOICE_LINK_DATA record;
    if (!inbox_.Take(record)) return false;
    // OnCopyData may have stored a newer record here already. With two records waiting, record_
    // holds the second until this line puts the first back for its handling.
    CopyVoiceRecord(record_, record);
    // Handled in place: after an "S" record, Record() returns the answer that was sent, not the
    // request.
    OnVoiceRecord(record_, handler);
    return true;
}

void OnVoiceRecord(VOICE_LINK_DATA& record, IVoiceRecordHandler& handler) {
    const std::u16string kind = GetVoiceField16(record.sVal0, kVoiceLinkTextUnits);
    // Only the first character decides. An empty kind becomes u'\0' and so takes the last branch,
    // to the server.
    const char16_t first = kind.empty() ? u'\0' : kind[0];
    if (first == u'S') {
        // Only nMenu and sVal0 to sVal3 are replaced; the remaining fields go back as the
        // softphone sent them.
        record.nMenu = kVoiceLinkFromMessenger;
        SetVoiceField(record.sVal0, VOICE_LINK_START);
        SetVoiceField(record.sVal1, handler.UserSeqText());
        SetVoiceField(record.sVal2, handler.SignInToken());
        SetVoiceField(record.sVal3, handler.Extension());
        handler.SendToSoftphone(record);
        handler.OnStartAnswered();
    } else if (first == u'V') {
        handler.ReloadContacts();
    } else {
        handler.ForwardToServer(record);
        handler.CloseRingPopupFrom(GetVoiceField(record.sVal2));
    }
}

VoiceEventRelay BuildVoiceEventRelay(const CNvPacket& p, const VoiceEventContext& context) {
    using namespace voice_event;
    VoiceEventRelay out;
    const std::string kind = p.GetString(kKind);
    const int callerSeq = p.GetInt(kCallerSeq);
    const std::string phone = p.GetString(kind == VOICE_LINK_DIAL_PAGE ? kDialPhone : kPhone);
    CStringArray parts;
    SplitString(p.GetString(kCallerLine), parts, '\b');
    // A caller line with fewer pieces gives empty texts instead of an out-of-range read: with four
    // pieces, grade is set and dept is empty.
    auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    const std::string name = part(1), photoText = part(2), grade = part(3), dept = part(10);

    std::string picture;
    if (callerSeq == -1) {
        // Cut in UTF-16 units, so a multi-byte UTF-8 character is not split; a number of 21 digits
        // is looked up by its first 19.
        const std::string cut = Utf16ToUtf8(Utf8ToUtf16(phone).substr(0, kContactNumberChars));
        const std::string contactPhoto = context.contactPhoto ? context.contactPhoto(cut) : std::string();
        if (!contactPhoto.empty()) picture = ProfilePhotoCachePath(-1, contactPhoto);
        // Without a fileExists function the picture is dropped as well, as nothing can confirm the
        // file.
        if (!picture.empty() && !(context.fileExists && context.fileExists(picture))) picture.clear();
    } else if (!photoText.empty()) {
        // When the caller is the own user, the photo is filed under the other party: with ownSeq
        // 7, caller 7 and other party 12, the path is built for 12. This path is not checked for
        // existence.
        picture = ProfilePhotoCachePath(callerSeq == context.ownSeq ? p.GetInt(kOtherSeq) : callerSeq, photoText);
    }

    VOICE_LINK_DATA& r = out.record;
    ClearVoiceRecord(r);
    r.nMenu = kVoiceLinkFromMessenger;
    SetVoiceField(r.sVal0, kind);
    SetVoiceField(r.sVal1, p.GetString(kSubKind));
    SetVoiceField(r.sVal2, p.GetString(kLine));
    SetVoiceField(r.sVal3, context.ownExtension);
    SetVoiceField(r.sVal4, picture);
    SetVoiceField(r.name, name);
    SetVoiceField(r.position, grade);
    SetVoiceField(r.dept, dept);
    SetVoiceField(r.phonenum, phone);

    const bool ring = kind == VOICE_LINK_RING;
    out.sendNow = !ring;
    // Independent of sendNow: a ring in mode "N" leaves both flags false, while a kind other than
    // a ring sets both.
    out.updatePopups = !(ring && (context.callAlertMode == "N" || p.GetString(kPhone) == context.ownExtension));
    out.callerSeq = callerSeq;
    out.line = p.GetString(kLine);
    out.photoText = photoText;
    return out;
}

VOICE_LINK_DATA BuildDialRequestRecord(const CNvPacket& p) {
    using namespace voice_dial;
    VOICE_LINK_DATA r;
    ClearVoiceRecord(r);
    r.nMenu = kVoiceLinkFromMessenger;
    SetVoiceField(r.sVal0, p.GetString(kText0));
    SetVoiceField(r.sVal1, p.GetString(kText1));
    SetVoiceField(r.sVal2, p.GetString(kText2));
    SetVoiceField(r.sVal3, p.GetString(kText3));
    SetVoiceField(r.sVal4, std::to_string(p.GetInt(kValue4)));
    return r;
}

std::string RingPopupKey(int callerSeq, const std::string& phonenum) {
    // Sequence 42 gives "S42"; 0 and -1 fall back to the number, so callers without a sequence
    // share a key when their numbers match.
    return callerSeq > 0 ? "S" + std::to_string(callerSeq) : phonenum;
}

int FindRingPopupByNumber(const IRingPopupStack& popups, const std::string& number) {
    for (int i = 0, n = popups.Count(); i < n; ++i)
        if (popups.LiveAt(i) && popups.IsCallFromAt(i, number)) return i;
    return -1;
}

namespace {
// The newest entry gets the lowest slot: with three entries, indexes 0, 1, 2 go to slots 2, 1, 0.
// Count is read here, so an entry must be closed before this call for its slot to be reused.
void RestackRingPopups(IRingPopupStack& popups) {
    const int n = popups.Count();
    for (int i = 0; i < n; ++i) popups.PlaceAt(i, n - 1 - i, false);
}
}  // namespace

void UpdateRingPopups(IRingPopupStack& popups, VOICE_LINK_DATA& record, int callerSeq, const std::string& number,
                      const std::string& photo) {
    const std::string kind = GetVoiceField(record.sVal0);
    const std::string key = RingPopupKey(callerSeq, GetVoiceField(record.phonenum));
    if (kind == VOICE_LINK_CONNECTED) {
        // Connected and missed calls find their pop-up by sVal2, not by the key that a ring uses.
        const int i = FindRingPopupByNumber(popups, GetVoiceField(record.sVal2));
        if (i >= 0) popups.CloseAt(i);
        RestackRingPopups(popups);
    } else if (kind == VOICE_LINK_RING) {
        int slot = popups.Count() - 1;
        int found = -1;
        for (int i = 0, n = popups.Count(); i < n; ++i) {
            // Skipping dead entries also keeps them from matching the key, so a caller whose
            // pop-up is gone gets a new one.
            if (!popups.LiveAt(i)) continue;
            if (popups.KeyAt(i) == key) {
                if (found < 0) found = i;
                continue;
            }
            popups.PlaceAt(i, slot--, true);
        }
        if (found >= 0) popups.MoveToBack(found);
        else popups.Add(key);
        // Both MoveToBack and Add leave the caller's entry last, which is why Count() - 1 is the
        // right index; Count must be read again after an Add.
        popups.ShowIncomingAt(popups.Count() - 1, record, callerSeq, photo);
        // Comes after the pop-up is shown, so that focus taken by showing it is handed back.
        popups.KeepFocus();
        popups.PlayRing();
    } else if (kind == VOICE_LINK_MISSED) {
        const int i = FindRingPopupByNumber(popups, GetVoiceField(record.sVal2));
        if (i >= 0) popups.ShowMissedAt(i, number);
        RestackRingPopups(popups);
    }
}

}  // namespace orvi
