/*
 * Turns link records into log lines for both directions and hands outgoing ones to the messenger's
 * window, found by class and title.
 */
#include "softphone/core/messenger_link.h"

#include "softphone/core/voice_app.h"

namespace orvi::softphone {

std::string SendLogText(const VOICE_LINK_DATA& record) {
    return "Voice->ORVI(Send) " + DescribeVoiceRecord(record) + "\n";
}

std::string RecvLogText(const VOICE_LINK_DATA& record) {
    return "ORVI->Voice(Recv)" + DescribeVoiceRecord(record) + "\n";
}

bool IsMessengerPresent() { return FindLinkWindow(kMessengerWindowClass, kMessengerWindowTitle); }

void SendToMessenger(VOICE_LINK_DATA record, bool writeLog) {
    if (!IsMessengerPresent()) return;
    // The entry is written before the send, so it records an attempt, not a delivery.
    if (writeLog) theApp.WriteLog(SendLogText(record));
    SendVoiceLinkRecord(kMessengerWindowClass, kMessengerWindowTitle, record);
}

}  // namespace orvi::softphone
