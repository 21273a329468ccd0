/*
 * Starts the collaboration program and handles the packets that lead to it being started. A page
 * selection starts it for a new room, while a server request first asks the user and then either
 * joins at once (group kind) or answers and waits for the requester's join message. In the other
 * direction, a one-to-one request sent from here is remembered until its answer comes. Two sets of
 * (user, room) pairs link these steps across packets: one for requests accepted here, one for
 * requests sent from here. Each pair is used up by the packet that matches it.
 */
#include "messenger/windows/collab_bridge.h"

#include <sys/stat.h>

#include <algorithm>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/voice_bridge.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "shared/file_util.h"
#include "shared/text_util.h"

namespace orvi {

namespace {
// One to ten ASCII digits and nothing else: "0" and "4711" pass, while "", "-1" and "12a" fail.
// The limit is on length, so the value itself is not range-checked.
bool IsDecimal(const std::string& s) {
    return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

std::unique_ptr<CNvPacket> BuildVoiceRequest(const std::string& t1, const std::string& t2) {
    auto p = std::make_unique<CNvPacket>(CMD_VOICE, SUB_VOICE_REQUEST);
    p->AddString(t1);
    p->AddString(t2);
    p->Finish();
    return p;
}

CCollabBridge::CCollabBridge(COrviAppCore& app, ICollabDesk& desk, std::function<std::uint32_t()> windowId)
    : app_(app), desk_(desk), windowId_(std::move(windowId)) {}

std::string CCollabBridge::ProgramPath() {
    return PathJoin(PathJoin(GetProgramFolder(), kShareProgramFolder), kShareProgram);
}

// The checks run from cheap to visible: a missing own user or a bad room returns false silently,
// while a missing program or a failed start also shows a box. An unset windowId_ passes "0" as the
// last argument.
bool CCollabBridge::StartCollaboration(const std::string& room, int mode) {
    auto me = app_.org.GetUserCopy(app_.account.UserSeq());
    if (!me) return false;
    // The room goes to another program as one of its arguments: only a number.
    if (!IsDecimal(room)) return false;
    const std::vector<std::string> args = {room, me->name, me->grade, std::to_string(mode),
                                           std::to_string(windowId_ ? windowId_() : 0u)};
    const std::string program = ProgramPath();
    if (!desk_.ProgramExists(program)) {
        desk_.Box("협업 실행파일이 존재하지 않습니다", MB_OK);
        return false;
    }
    int lastError = 0;
    // Results up to 32 are failures in the ShellExecute convention, and only then is lastError
    // turned into text.
    if (desk_.Start(program, args, &lastError) <= 32) {
        desk_.Box(GetRunErrorText(static_cast<unsigned>(lastError)), MB_OK);
        return false;
    }
    return true;
}

void CCollabBridge::OnShareSelection(const std::string& seqs) {
    if (seqs.empty()) {
        desk_.Box("협업 대상을 선택해주세요", MB_OK);
        return;
    }
    CUIntArray users;
    SplitStringToUIntArray(seqs, users);
    const auto own = static_cast<std::uint32_t>(app_.account.UserSeq());
    // Refused only when every entry is the own user: with own number 7, "7" is refused and "7,9"
    // goes on. The empty check is needed because all_of is true for an empty list.
    if (!users.empty() && std::all_of(users.begin(), users.end(), [&](std::uint32_t u) { return u == own; })) {
        desk_.Box("자신과 협업할 수 없습니다", MB_OK);
        return;
    }
    // Stored before the start, so ShareIds() already returns this selection when the program
    // reports its new room. Room "0" with mode 1 asks for a new room.
    shareIds_ = seqs;
    StartCollaboration("0", 1);
}

void CCollabBridge::OnServicePacket(CNvPacket& p) {
    if (p.SubCode() == SUB_SERVICE_SHARE) OnRequest(p);
    else if (p.SubCode() == SUB_SERVICE_SHARE_ANSWER) OnAnswer(p);
}

void CCollabBridge::OnRequest(CNvPacket& p) {
    using namespace service_share;
    const std::string room = p.GetString(kRoom), kind = p.GetString(kKind), word = p.GetString(kWord);
    CStringArray card;
    SplitString(p.GetString(kCard), card, '\b');
    // The question below reads card[1] and card[3], so a card with fewer than four fields is
    // dropped before any indexing.
    if (card.size() < 4 || (kind != "S" && kind != "GS")) return;
    const int requester = p.ActingUser();
    if (word == "Q") {
        // As an answer "E" means the program is not installed, and it stays so without asking the
        // user. As the request's word, further down, "E" means join.
        std::string answer = "E";
        if (desk_.ProgramExists(ProgramPath())) {
            desk_.ShowMainWindow();
            const int r = desk_.Box(card[1] + " " + card[3] + "(님)으로 부터 협업 요청이 왔습니다\n협업툴을 실행하시겠습니까?",
                                    MB_YESNO);
            answer = r == IDYES ? "Y" : "N";
        }
        if (kind == "S") {
            auto reply = std::make_unique<CNvPacket>(CMD_SERVICE, SUB_SERVICE_SHARE_ANSWER);
            reply->AddString(room);
            reply->AddString(kind);
            reply->AddString(word);
            reply->AddString(answer);
            reply->AddInt(requester);
            reply->Finish();
            app_.SendPacket(std::move(reply));
            // Remembered only for "Y", so a later "E" from the same user for the same room finds
            // its pair. A group request gets no reply and leaves no pair; it joins directly.
            if (answer == "Y") accepted_.insert({requester, room});
        } else if (answer == "Y") {
            StartCollaboration(room, 2);
        }
    } else if (word == "E") {
        // Only the join of a request this client accepted.
        if (accepted_.erase({requester, room})) StartCollaboration(room, 2);
    }
}

void CCollabBridge::OnAnswer(CNvPacket& p) {
    using namespace service_answer;
    const std::string room = p.GetString(kRoom), kind = p.GetString(kKind), answer = p.GetString(kAnswer);
    if (kind != "S") return;
    const int answerer = p.ActingUser();
    // Only the answer to a request of this client, once.
    if (!asked_.erase({answerer, room})) return;
    if (answer == "Y") {
        auto me = app_.org.GetUserCopy(app_.account.UserSeq());
        auto other = app_.org.GetUserCopy(answerer);
        if (!me || !other) return;
        // On "Y" the voice request with both mobile numbers goes out first, then the "E" that lets
        // the other side join the room. Both users must be in the store, or neither is sent.
        app_.SendPacket(BuildVoiceRequest(me->mobileNo, other->mobileNo));
        CUIntArray users;
        users.push_back(static_cast<std::uint32_t>(answerer));
        if (auto q = BuildShareRequest(app_.org, app_.account.UserSeq(), room, "S", "E", users))
            app_.SendPacket(std::move(q));
    } else if (answer == "N") {
        desk_.Box("상대방이 요청을 거절하였습니다", MB_OK);
    } else if (answer == "E") {
        desk_.Box("상대방이 해당 모듈 설치가 되어있지 않습니다", MB_OK);
    } else {
        desk_.Box("알수없는 응답코드 입니다(" + answer + ")", MB_OK);
    }
}

bool CCollabBridge::SendOneToOneRequest(const std::string& room, int userSeq) {
    if (!IsDecimal(room) || userSeq <= 0) return false;
    CUIntArray users;
    users.push_back(static_cast<std::uint32_t>(userSeq));
    auto q = BuildShareRequest(app_.org, app_.account.UserSeq(), room, "S", "Q", users);
    if (!q || !app_.SendPacket(std::move(q))) return false;
    // Recorded only after a successful send, so a failed request leaves nothing for an answer to
    // match. Asking the same user for the same room twice keeps one pair, and so one answer is
    // acted on.
    asked_.insert({userSeq, room});
    return true;
}

// ---- the desktop ----

bool CDesktopCollabDesk::ProgramExists(const std::string& path) { return ProgramFileExists(path); }


int CDesktopCollabDesk::Box(const std::string& text, unsigned style) {
    return ShowMessageBox(owner, text, kSiteCaption, style);
}

int CDesktopCollabDesk::Start(const std::string& path, const std::vector<std::string>& args, int* lastError) {
    return StartProgram(path, args, lastError);
}

void CDesktopCollabDesk::ShowMainWindow() {
    if (showMainWindow) showMainWindow();
}

}  // namespace orvi
