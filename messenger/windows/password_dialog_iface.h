#pragma once
// The password-change dialog: modal, and while it is open it sees every server packet.

#include "platform/messages.h"

namespace orvi {

class CNvPacket;

class IPasswordDialog {
public:
    virtual ~IPasswordDialog() = default;
    virtual int RunPasswordDialog(const WindowHandle& owner) = 0;
    virtual bool IsOpen() const = 0;
    // A lent packet (valid only during the call).
    virtual void OnServerPacket(CNvPacket& packet) = 0;
};

}  // namespace orvi
