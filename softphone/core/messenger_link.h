#pragma once
// The softphone's end of the messenger link: sending a record to the messenger's window
// (class "ORVIMessager", title "Quen") and the log entries of both directions.

#include <string>

#include "shared/voice_link.h"

namespace orvi::softphone {

// Looks the messenger's window up (anew on every call); when it exists, logs the record
// (unless writeLog is false) and sends it (WM_COPYDATA, wParam 0, dwData 1, 1508 bytes).
// When it is missing nothing is sent and nothing is logged. Callers fill a zeroed record
// with nMenu 2.
void SendToMessenger(VOICE_LINK_DATA record, bool writeLog = true);
// True when the messenger's window exists.
bool IsMessengerPresent();

// The log entries of a sent and of a received record (the token of an "S" record masked).
std::string SendLogText(const VOICE_LINK_DATA& record);
std::string RecvLogText(const VOICE_LINK_DATA& record);

}  // namespace orvi::softphone
