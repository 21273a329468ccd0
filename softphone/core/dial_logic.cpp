/*
 * Turns key presses into a dashed number, builds the voice-link records for call actions, and runs
 * the engine call path. The key map and number formatting keep no state: each result depends only
 * on the arguments. DialThread is the blocking part and shares just the push hook, which may be
 * empty.
 */
#include "softphone/core/dial_logic.h"

#include "softphone/core/voip_manager.h"

namespace orvi::softphone {

std::string AddDialKey(const std::string& number, const std::string& key) {
    std::string n = number;
    // All dash positions shift left by one for a two-digit area code: "010" plus "1" gives
    // "010-1", while "02" plus "1" gives "02-1".
    const int offset = n.compare(0, 2, "02") == 0 ? -1 : 0;
    const int length = static_cast<int>(n.size());
    auto at = [&](int pos) { return pos >= 0 && pos < static_cast<int>(n.size()) ? n[pos] : '\0'; };
    if (length == offset + 3) {
        n += '-';
    } else if (length == offset + 4) {
        // Reached when the dash is absent, as in "0101" plus "2", which becomes "010-12".
        if (at(offset + 3) != '-') n.insert(static_cast<std::size_t>(offset + 3), 1, '-');
    } else if (length == offset + 7) {
        n += '-';
    } else if (length == offset + 8) {
        if (at(offset + 7) != '-') n.insert(static_cast<std::size_t>(offset + 7), 1, '-');
    } else if (length == offset + 12) {
        // One more digit turns a 3-4 grouping into 4-4, so the dash moves one place right:
        // "010-123-4567" plus "8" gives "010-1234-5678". The insert index counts positions after
        // the erase.
        if (at(offset + 7) == '-') {
            n.erase(static_cast<std::size_t>(offset + 7), 1);
            n.insert(static_cast<std::size_t>(offset + 8), 1, '-');
        }
    }
    return n + key;
}

DialKeyAction DialKeyForKeyDown(int code, bool shift, bool numpad) {
    if (code == kDialKeyEnter) return {DialKeyAction::Swallow};
    // Some keyboards give "#" and "*" as their own codes, with or without Shift.
    if (!numpad && (code == '#' || code == '*')) return {DialKeyAction::Key, static_cast<char>(code)};
    // Tested before Backspace and the digits, so a shifted key other than 3 or 8 does nothing.
    if (shift) {
        if (!numpad && code == '3') return {DialKeyAction::Key, '#'};
        if (!numpad && code == '8') return {DialKeyAction::Key, '*'};
        return {};
    }
    if (code == kDialKeyBackspace) return {DialKeyAction::Erase};
    if (code >= '0' && code <= '9') return {DialKeyAction::Key, static_cast<char>(code)};
    if (numpad && code == '*') return {DialKeyAction::Key, '*'};
    return {};
}

VOICE_LINK_DATA MakeEndRecord(const std::string& callNumber) {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_CANCEL);
    SetVoiceField(r.sVal2, callNumber);
    return r;
}

VOICE_LINK_DATA MakeHoldRecord(bool held, const std::string& callNumber) {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_HOLD);
    // held is the present state and the field asks for the opposite one.
    SetVoiceField(r.sVal1, held ? "0" : "1");
    SetVoiceField(r.sVal2, callNumber);
    return r;
}

VOICE_LINK_DATA MakeTransferRecord(int callState, const std::string& callNumber, const std::string& target) {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_TRANSFER);
    SetVoiceField(r.sVal1, callState == 0 ? "1" : "0");
    SetVoiceField(r.sVal2, callNumber);
    SetVoiceField(r.sVal4, target);
    return r;
}

VOICE_LINK_DATA MakeFunctionKeyRecord() {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_KEY);
    SetVoiceField(r.sVal2, "13");
    return r;
}

FmcPushFn& FmcPushHook() {
    static FmcPushFn hook;
    return hook;
}

int DialThread(const std::string& number, StopState& stop, CVoipManager& voip) {
    voip.SetDestination(number);
    if (!stop.StopRequested()) {
        if (const FmcPushFn& push = FmcPushHook()) push(voip.GetUser(), number, "C");
    }
    // A stop during the wait returns 0, the same result as a placed call; -1 is kept for a failed
    // MakeCall.
    if (!stop.SleepFor(3000)) return 0;
    try {
        if (voip.MakeCall() == -1) return -1;
    } catch (const std::exception&) {
        return -1;  // logged by the adapter
    }
    return 0;
}

}  // namespace orvi::softphone
