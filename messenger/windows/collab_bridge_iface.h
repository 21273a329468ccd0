#pragma once
// The collaboration program's side of the main window.

#include <string>

namespace orvi {

class CNvPacket;

class ICollabBridge {
public:
    virtual ~ICollabBridge() = default;
    // The page's selection of kind "SHARE" (user sequences joined by ",").
    virtual void OnShareSelection(const std::string& seqs) = 0;
    // CMD_SERVICE packets (lent).
    virtual void OnServicePacket(CNvPacket& packet) = 0;
    // The user sequences of the collaboration being started, joined by ",".
    virtual std::string ShareIds() const = 0;
};

}  // namespace orvi
