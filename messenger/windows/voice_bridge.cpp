#include "messenger/windows/voice_bridge.h"

#include <cstring>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "platform/text.h"

namespace orvi {

std::string OwnExtension(const _ST_PHONE_INFO& phone) { return phone.texts[0]; }

std::string OwnExtension(const COrviAppCore& app) { return OwnExtension(app.GetPhoneInfo()); }

bool SendVoiceCopyData(const VOICE_LINK_DATA& record) {
    return SendVoiceLinkRecord(kSoftphoneWindowClass, kSoftphoneWindowTitle, record);
}

std::unique_ptr<CNvPacket> BuildVoiceEventPacket(const VOICE_LINK_DATA& record, const std::string& ownExtension) {
    const std::string kind = GetVoiceField(record.sVal0);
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
    if (!block || block->dwData != kVoiceLinkCopyDataId || block->cbData != kVoiceLinkRecordSize || !block->lpData)
        return false;
    std::int32_t nMenu = 0;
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
    CopyVoiceRecord(record_, record);
    OnVoiceRecord(record_, handler);
    return true;
}

void OnVoiceRecord(VOICE_LINK_DATA& record, IVoiceRecordHandler& handler) {
    const std::u16string kind = GetVoiceField16(record.sVal0, kVoiceLinkTextUnits);
    const char16_t first = kind.empty() ? u'\0' : kind[0];
    if (first == u'S') {
        record.nMenu = kVoiceLinkFromMessenger;
        SetVoiceField(record.sVal0, VOICE_LINK_START);
        SetVoiceField(record.sVal1, handler.UserSeqText());
        SetVoiceField(record.sVal2, handler.SignInToken());
        SetVoiceField(record.sVal3, handler.Extension());
        handler.SendToSoftphone(record);
    } else if (first == u'V') {
        handler.ReloadContacts();
    } else {
        handler.ForwardToServer(record);
        handler.CloseRingPopupFrom(GetVoiceField(record.sVal2));
    }
}

}  // namespace orvi
