/*
 * The fakes note the calls of the main window's logic in public vectors and counters, which a test
 * reads after driving the logic, and answer with values the test can set beforehand. FakeServices
 * hands out a MainWindowServices that leads back to itself and to a FakeChatFactory. The factory
 * builds FakeChat windows and keeps owning them, so a test can still look at a chat the logic has
 * closed. A chat tells its owner when it ends. The logic holds plain pointers and references to
 * these objects and has to go before them.
 */
#pragma once
// Recording fakes of what the main window's logic works with: its window, the chat
// windows, the activity source and the collaborators.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "messenger/core/protocol/packet.h"
#include "messenger/windows/main_window_logic.h"

namespace orvi::test {

// It is a MessageTarget as well as the host, so messages posted to the window's handle, such as a
// worker's closing notice, land in notices once the test pumps.
class FakeHost : public IMainWindowHost, public MessageTarget {
public:
    // Detaching in this destructor comes before notices and the override above the base are gone;
    // a handle left attached could lead a late message to a half-destroyed object.
    ~FakeHost() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        notices.push_back({message, wParam, lParam});
        return 0;
    }
    WindowHandle Handle() const override { return GetTargetHandle(); }
    std::uint32_t Serial() const override { return serial; }
    bool IsShown() const override { return shown; }
    void ShowMinimised() override { ++minimised; }
    void FlashWindow(int count) override { flashes.push_back(count); }
    void CloseWindow() override { ++closed; }
    // Starting an id again overwrites its interval and StopTimer erases it, so the map holds just
    // the timers now running. No time passes here: a test calls OnTimer itself.
    void StartTimer(int id, int ms) override { timers[id] = ms; }
    void StopTimer(int id) override { timers.erase(id); }
    void PopupMenu(const MenuModel& menu, const int*, const int*) override { menus.push_back(menu); }
    void ApplyTopMost(bool on) override { topMost.push_back(on); }
    void ToggleMaximise() override {}
    void Minimise() override {}
    void ShowAbout() override { ++abouts; }
    // BeginBusy and EndBusy share one counter, so zero after a run means they were balanced.
    void BeginBusy() override { ++busy; }
    void EndBusy() override { --busy; }
    int OpenFolder(const std::string& path) override {
        folders.push_back(path);
        return folderResult;
    }

    struct Notice {
        unsigned message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The logic puts this serial in front of its search tags, which is why the tests expect echoes
    // such as "7;10".
    std::uint32_t serial = 7;
    bool shown = true;
    int minimised = 0, closed = 0, abouts = 0, busy = 0, folderResult = 42;
    std::vector<int> flashes;
    std::map<int, int> timers;
    std::vector<MenuModel> menus;
    std::vector<bool> topMost;
    std::vector<std::string> folders;
    std::vector<Notice> notices;
};

class FakeChat : public IChatWindow {
public:
    FakeChat(IChatWindowOwner& owner, std::int64_t room, std::string kind, const std::string& members,
             std::uint32_t serial)
        : owner_(owner), room_(room), kind_(std::move(kind)), serial_(serial) {
        // Duplicates are dropped here: the text "5,5,7,3" gives the ids 5, 7, 3.
        ids_.AddFromText(members);
    }
    std::int64_t RoomId() const override { return room_; }
    std::string RoomKind() const override { return kind_; }
    CNvUIntArray MemberIds() const override { return ids_; }
    std::uint32_t Serial() const override { return serial_; }
    bool IsActiveWindow() const override { return active; }
    void ShowOrFlash(bool show) override { shows.push_back(show); }
    void Flash(int count) override { flashes.push_back(count); }
    void SetPresence(const std::string& pc, const std::string& mobile) override { presence.push_back(pc + "/" + mobile); }
    // The command goes into the upper 16 bits and the sub code into the lower 16, so one number
    // identifies the packet.
    void OnServerPacket(CNvPacket& p) override { packets.push_back(std::uint32_t(p.Command()) << 16 | p.SubCode()); }
    // The owner drops the chat from its list during this call, so code that closes all chats must
    // not rely on an iterator into that list. The object itself lives on in the factory.
    void DestroyWindow() override {
        ++destroyed;
        owner_.OnChatWindowGone(this);
    }

    bool active = false;
    int destroyed = 0;
    std::vector<bool> shows;
    std::vector<int> flashes;
    std::vector<std::string> presence;
    std::vector<std::uint32_t> packets;

private:
    IChatWindowOwner& owner_;
    std::int64_t room_;
    std::string kind_;
    CNvUIntArray ids_;
    std::uint32_t serial_;
};

class FakeChatFactory : public IChatWindowFactory {
public:
    IChatWindow* CreateChatWindow(IChatWindowOwner& owner, const std::string& roomIdText, const std::string& kind,
                                  const std::string& members) override {
        // An empty id becomes room 0, a chat without a room yet; text that is no number makes
        // stoll throw. The size is read before the new element goes in, so serials run 100, 101,
        // 102.
        made.push_back(std::make_unique<FakeChat>(owner, roomIdText.empty() ? 0 : std::stoll(roomIdText), kind,
                                                  members, 100 + static_cast<std::uint32_t>(made.size())));
        requests.push_back(roomIdText + "|" + kind + "|" + members);
        // The plain pointer stays valid when the vector grows, because growing moves the
        // unique_ptrs and not the chats.
        return made.back().get();
    }
    std::vector<std::unique_ptr<FakeChat>> made;
    std::vector<std::string> requests;
};

class FakeActivity : public IActivitySource {
public:
    explicit FakeActivity(bool canStart = true) : canStart_(canStart) {}
    bool Start() override { return canStart_; }
    bool TakeActivity() override {
        // Reading clears the flag, so one input counts for one tick and a test sets it again for
        // the next.
        const bool a = *input;
        *input = false;
        return a;
    }
    void Stop() override { ++*stops; }
    // The logic owns the source and may destroy it; the flag and the stop count are shared so that
    // a test can set and read them from outside.
    std::shared_ptr<bool> input = std::make_shared<bool>(false);
    std::shared_ptr<int> stops = std::make_shared<int>(0);

private:
    bool canStart_;
};

// One object stands behind six interfaces, so a test finds the calls to all of them in one place.
class FakeServices : public IMessagePopup, public ISoftphoneBridge, public ICollabBridge, public IPasswordDialog,
                     public IUserPicker, public IOptionsDialog {
public:
    void ShowMessagePopup(const std::string& text, int user, int kind, std::int64_t room) override {
        popups.push_back(text + "|" + std::to_string(user) + "|" + std::to_string(kind) + "|" + std::to_string(room));
    }
    void StartSoftphone() override { ++softphoneStarts; }
    void Click2Call(int seq, const std::string& name, const std::string& number) override {
        calls.push_back(std::to_string(seq) + "|" + name + "|" + number);
    }
    void RelayDialRequest(CNvPacket&) override { ++dialRelays; }
    void RelayVoiceEvent(CNvPacket&) override { ++voiceRelays; }
    void SendVoiceNumberNotice(int on, const std::string& number) override {
        forwardNotices.push_back(std::to_string(on) + "|" + number);
    }
    void OnShareSelection(const std::string& seqs) override { shares.push_back(seqs); }
    void OnServicePacket(CNvPacket&) override { ++servicePackets; }
    std::string ShareIds() const override { return shareIds; }
    int RunPasswordDialog(const WindowHandle&) override {
        ++passwordRuns;
        return IDCANCEL;
    }
    bool IsOpen() const override { return passwordOpen; }
    void OnServerPacket(CNvPacket&) override { ++passwordPackets; }
    // An empty pickerResult plays a cancelled dialog; anything else is handed over as the chosen
    // ids with IDOK.
    int RunUserPicker(const WindowHandle&, const std::string& kindWord, std::string* seqs) override {
        pickerWords.push_back(kindWord);
        *seqs = pickerResult;
        return pickerResult.empty() ? IDCANCEL : IDOK;
    }
    int RunOptions(const WindowHandle&) override { return ++optionRuns, IDOK; }

    // Apart from chats, each slot gets this object converted to its interface, so it must outlive
    // the logic that receives the struct.
    MainWindowServices Services(IChatWindowFactory* chats) {
        MainWindowServices s;
        s.chats = chats;
        s.popup = this;
        s.options = this;
        s.password = this;
        s.picker = this;
        s.softphone = this;
        s.collab = this;
        return s;
    }

    std::vector<std::string> popups, calls, forwardNotices, shares, pickerWords;
    int softphoneStarts = 0, dialRelays = 0, voiceRelays = 0, servicePackets = 0, passwordRuns = 0,
        passwordPackets = 0, optionRuns = 0;
    bool passwordOpen = false;
    std::string shareIds, pickerResult;
};

}  // namespace orvi::test
