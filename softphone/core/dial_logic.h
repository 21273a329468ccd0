#pragma once
// The dial page's and the in-call keypad's logic without their windows: the dash rule of
// the number display, the keyboard's key map, the records the call windows send, and
// the engine call path (DialThread) that nothing in the program starts.

#include <functional>
#include <string>

#include "platform/worker.h"
#include "shared/voice_link.h"

namespace orvi::softphone {

class CVoipManager;

// Adds one key ("0".."9", "*", "#") to the number as the dial page shows it: dashes go in
// by the length before the key (an offset of -1 for numbers that begin with "02"), so
// 010-dddd-dddd, 02-dddd-dddd, 031-ddd-dddd and ddd-dd come out.
std::string AddDialKey(const std::string& number, const std::string& key);

// What a key-down does on the dial page and the in-call keypad.
struct DialKeyAction {
    enum Kind { None, Swallow, Erase, Key } kind = None;
    char key = 0;  // for Key
    bool operator==(const DialKeyAction& o) const { return kind == o.kind && key == o.key; }
};
// Key codes the windows pass: printable keys as their character, numeric-pad digits as
// their character with numpad set, the numeric pad's multiply as '*' with numpad set,
// Backspace 8, Enter 13.
constexpr int kDialKeyBackspace = 8;
constexpr int kDialKeyEnter = 13;
DialKeyAction DialKeyForKeyDown(int code, bool shift, bool numpad);

// The records the call windows send (nMenu 2, every other field zero; texts cut to
// their fields' widths).
// "C": the call ends; sVal2 the call's number.
VOICE_LINK_DATA MakeEndRecord(const std::string& callNumber);
// "H": sVal1 "1" to ask for hold (not held now), "0" to resume.
VOICE_LINK_DATA MakeHoldRecord(bool held, const std::string& callNumber);
// "T": sVal1 "1" while the call is talking (call state 0), "0" otherwise; sVal4 the target.
VOICE_LINK_DATA MakeTransferRecord(int callState, const std::string& callNumber, const std::string& target);
// "P" with "13": the dial page's function key.
VOICE_LINK_DATA MakeFunctionKeyRecord();

// The push request the engine call path sends before it dials (the web service fills
// it): sender, receiver and the send type "C"; its reply is not used.
using FmcPushFn =
    std::function<void(const std::string& sender, const std::string& receiver, const std::string& sendType)>;
FmcPushFn& FmcPushHook();

// The engine call path: hands the number to the adapter as its destination; unless
// stopped, sends the push, waits 3000 ms (a stop ends the wait) and, still not stopped,
// places the call. -1 when placing it failed, else 0.
int DialThread(const std::string& number, StopState& stop, CVoipManager& voip);

}  // namespace orvi::softphone
