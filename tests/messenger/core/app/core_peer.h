#pragma once
// A loopback peer that plays the messaging server for one connection at a time: it
// records every packet the messenger writes and sends packets back. And a core fixture:
// the session core connected to that peer, in a temporary home, with recorded boxes.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/packet.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "tests/support/test_support.h"

namespace orvi::test {

struct SeenPacket {
    std::uint16_t command = 0;
    std::uint16_t sub = 0;
    std::uint8_t cipherId = 0;
    std::int32_t lengthField = 0;    // the header's length, as the sender wrote it
    std::vector<std::string> texts;  // every field as text ("" for integers)
    std::vector<std::int32_t> ints;  // every field as integer (-1 for texts)
};

class PeerServer {
public:
    PeerServer();
    ~PeerServer();
    int Port() const { return port_; }
    // Waits until a packet of that command word arrives (counting from the start);
    // returns its index in Seen(), -1 on time-out.
    int WaitFor(std::uint16_t command, std::uint16_t sub, int timeoutMs = 5000, int occurrence = 1);
    std::vector<SeenPacket> Seen() const;
    int Count(std::uint16_t command, std::uint16_t sub) const;
    // Sends a packet on the current connection.
    bool Send(CNvPacket& packet);
    // Closes the current connection (the messenger sees the close).
    void Drop();
    int Accepted() const { return accepted_.load(); }

private:
    void Run();
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<int> connFd_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<SeenPacket> seen_;
};

// A window that records the messages it gets.
class RecordingWindow : public MessageTarget {
public:
    ~RecordingWindow() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    int Count(unsigned message, WPARAM wParam) const;
    struct Msg {
        unsigned message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Msg> Messages() const;

private:
    mutable std::mutex mutex_;
    std::vector<Msg> messages_;
};

// The session core in a temporary home, with its handlers reachable.
class TestCore : public COrviAppCore {
public:
    using COrviAppCore::OnBuddyChange;
    using COrviAppCore::OnBuddyList;
    using COrviAppCore::OnCallSettingReply;
    using COrviAppCore::OnChatEvent;
    using COrviAppCore::OnContactList;
    using COrviAppCore::OnLoginReply;
    using COrviAppCore::OnLogoutNotice;
    using COrviAppCore::OnProfileReply;
    using COrviAppCore::OnRoomList;
    using COrviAppCore::OnRoomReply;
    using COrviAppCore::OnServerRefusal;
};

class CoreFixture {
public:
    // connect: start the connection to the peer and wait until it is up.
    explicit CoreFixture(bool connect = true);
    ~CoreFixture();
    bool Pump(const std::function<bool()>& pred, int timeoutMs = 5000) { return ui->RunUntil(pred, timeoutMs); }

    TempHome home;
    std::shared_ptr<QueueDispatcher> ui;
    std::shared_ptr<MessageBoxRecorder> boxes;
    PeerServer peer;
    RecordingWindow controller;
    // The programs a logout asked to end (nothing is ended for real).
    std::vector<std::string> EndedPrograms();
    std::mutex endedMutex;
    std::vector<std::string> endedPrograms;
    std::unique_ptr<TestCore> app;
};

// A server packet with text fields.
std::unique_ptr<CNvPacket> Packet(std::uint16_t command, std::uint16_t sub, const std::vector<std::string>& texts,
                                  int actingUser = 0);
// Turns a built packet into a received one (as the socket hands them to the dispatcher).
std::unique_ptr<CNvPacket> Received(CNvPacket& built);

}  // namespace orvi::test
