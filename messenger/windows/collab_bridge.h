#pragma once
// The main window's collaboration side: starting the collaboration program for a room,
// the page's selection of users for a new collaboration, and the server's collaboration
// requests (CMD_SERVICE 4) and answers (CMD_SERVICE 5).
//
// The program <program folder>/ORVIShare/ORVIShare gets five separate arguments: the
// room, the own name, the own grade, the mode (1 open a new room, 2 join the room) and
// the main window's 32-bit id; it reports a new room by posting WM_SHARE_ROOM (2044,
// wParam the room) to the main window ("ORVIMessager", "Quen"), the one number that
// window takes from other programs.
//
// A join ("E") starts the program only after this client answered "Y" to that user's
// one-to-one request for that room; an answer (sub-code 5) is acted on only for a
// one-to-one request this client sent (SendOneToOneRequest). Everything else of that
// kind is ignored. UI thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "messenger/windows/collab_bridge_iface.h"
#include "platform/messages.h"

namespace orvi {

class COrviAppCore;

inline constexpr const char* kShareProgramFolder = "ORVIShare";
inline constexpr const char* kShareProgram = "ORVIShare";

// What the collaboration side needs of the desktop.
class ICollabDesk {
public:
    virtual ~ICollabDesk() = default;
    virtual bool ProgramExists(const std::string& path) = 0;
    // Starts the program with the arguments; the shell's result (above 32 is success),
    // *lastError the system error of a failure.
    virtual int Start(const std::string& path, const std::vector<std::string>& args, int* lastError) = 0;
    // A message box owned by the main window, captioned "Quen"; the button pressed.
    virtual int Box(const std::string& text, unsigned style) = 0;
    // The main window shown and brought to the front.
    virtual void ShowMainWindow() = 0;
};

class CCollabBridge : public ICollabBridge {
public:
    // windowId: the main window's 32-bit id for the program's command line.
    CCollabBridge(COrviAppCore& app, ICollabDesk& desk, std::function<std::uint32_t()> windowId);

    static std::string ProgramPath();
    // True when the program was started. Nothing starts for a room that is not a
    // decimal number or without the own user in the organisation store.
    bool StartCollaboration(const std::string& room, int mode);

    // ---- ICollabBridge ----
    void OnShareSelection(const std::string& seqs) override;
    void OnServicePacket(CNvPacket& packet) override;
    std::string ShareIds() const override { return shareIds_; }

    // A one-to-one request ("S", "Q") for the room to the user; its answer is then
    // acted on once. False when it could not be sent.
    bool SendOneToOneRequest(const std::string& room, int userSeq);

private:
    void OnRequest(CNvPacket& p);
    void OnAnswer(CNvPacket& p);

    COrviAppCore& app_;
    ICollabDesk& desk_;
    std::function<std::uint32_t()> windowId_;
    std::string shareIds_;
    std::set<std::pair<int, std::string>> accepted_;  // (requester, room) answered "Y"
    std::set<std::pair<int, std::string>> asked_;     // (user, room) of own requests
};

// The desktop's: the shell, boxes captioned "Quen" over the main window.
class CDesktopCollabDesk : public ICollabDesk {
public:
    WindowHandle owner;
    std::function<void()> showMainWindow;
    bool ProgramExists(const std::string& path) override;
    int Start(const std::string& path, const std::vector<std::string>& args, int* lastError) override;
    int Box(const std::string& text, unsigned style) override;
    void ShowMainWindow() override;
};

// CMD_VOICE 1 with the two texts.
std::unique_ptr<CNvPacket> BuildVoiceRequest(const std::string& t1, const std::string& t2);

}  // namespace orvi
