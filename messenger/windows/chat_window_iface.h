#pragma once
// What the main window needs of a chat window, and the factory that makes them. The
// chat window itself lives elsewhere; tests use a recording fake.

#include <cstdint>
#include <memory>
#include <string>

#include "messenger/core/stores/ptr_array.h"
#include "shared/text_util.h"

namespace orvi {

class CNvPacket;

class IChatWindow {
public:
    virtual ~IChatWindow() = default;
    // The room (0 while the server has not created it).
    virtual std::int64_t RoomId() const = 0;
    virtual std::string RoomKind() const = 0;
    virtual CNvUIntArray MemberIds() const = 0;
    // The window's wire identity: its serial in the live-window registry.
    virtual std::uint32_t Serial() const = 0;
    // Activated and not minimised.
    virtual bool IsActiveWindow() const = 0;
    // Shows it (show set) or flashes it.
    virtual void ShowOrFlash(bool show) = 0;
    // Flashes caption and taskbar entry count times.
    virtual void Flash(int count) = 0;
    virtual void SetPresence(const std::string& pc, const std::string& mobile) = 0;
    // A lent packet of its room (valid only during the call).
    virtual void OnServerPacket(CNvPacket& packet) = 0;
    // Destroys the window; it leaves the main window's list through
    // IChatWindowOwner::OnChatWindowGone.
    virtual void DestroyWindow() = 0;
};

// The main window as the chat windows see it.
class IChatWindowOwner {
public:
    virtual ~IChatWindowOwner() = default;
    virtual void OnChatWindowGone(IChatWindow* window) = 0;
    // A page command the chat page does not know: the main page's dispatcher.
    virtual void OnChatPageCommand(const CStringArray& args) = 0;
    // The room's unread count on the main page becomes 0 (the chat window read it).
    virtual void ResetRoomReadCount(std::int64_t roomId) = 0;
};

class IChatWindowFactory {
public:
    virtual ~IChatWindowFactory() = default;
    // Creates and shows nothing yet: a window for the room (id text, kind, member ids
    // text), owned by itself once created; null when it cannot be made.
    virtual IChatWindow* CreateChatWindow(IChatWindowOwner& owner, const std::string& roomIdText,
                                          const std::string& kind, const std::string& memberIds) = 0;
};

}  // namespace orvi
