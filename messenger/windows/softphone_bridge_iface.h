#pragma once
// The softphone side of the main window: starting the softphone, calls to a user, and
// the server's voice packets.

#include <string>

namespace orvi {

class CNvPacket;

class ISoftphoneBridge {
public:
    virtual ~ISoftphoneBridge() = default;
    // Starts the softphone (or brings it up when it runs).
    virtual void StartSoftphone() = 0;
    // Asks the softphone to call number for the user.
    virtual void Click2Call(int userSeq, const std::string& name, const std::string& number) = 0;
    // CMD_VOICE 12 and 14 (lent packets).
    virtual void RelayDialRequest(CNvPacket& packet) = 0;
    virtual void RelayVoiceEvent(CNvPacket& packet) = 0;
    // Tells the server to forward calls (on) or not because of absence.
    virtual void SendVoiceNumberNotice(int on, const std::string& number) = 0;
};

}  // namespace orvi
