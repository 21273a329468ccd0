#include "messenger/core/protocol/commands.h"

#include <cstdio>

#include "messenger/core/protocol/packet.h"

namespace orvi {

namespace {

std::string Format(const char* pattern, int value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

}  // namespace

std::string GetResultText(int command, int code, int value) {
    switch (code) {
        case RESULT_NONE: return std::string();
        case RESULT_SERVER_CLOSED: return u8"서버측에서 연결을 종료했습니다";
        case RESULT_PROTOCOL_MISMATCH:
            return u8"통신 프로토콜이 일치하지않습니다\n(최신 프로그램으로 업데이트 해주세요)";
        case RESULT_VERSION_MISMATCH:
            return u8"클라이언트 버전이 일치하지않습니다\n(최신 프로그램으로 업데이트 해주세요)";
        case RESULT_UNKNOWN_DEVICE: return u8"인증되지않은 기기입니다";
        case RESULT_BAD_LOGIN: return u8"로그인 아이디 또는 패스워드가 일치하지않습니다";
        case RESULT_OTHER_DEVICE: return u8"다른 디바이스에서 로그인했습니다";
        case RESULT_TOKEN_EXPIRED: return u8"인증 토큰이 만료되었습니다";
        case RESULT_ADMIN_LOGOUT: return u8"권한자/관리자에 의해 종료되었습니다";
        case RESULT_REQUEST_FAILED: return u8"요청 처리를 실패했습니다";
        case RESULT_DATA_FAILED: return u8"데이터 처리를 실패했습니다";
        case RESULT_LIMIT:
            return command == CMD_ROOM ? Format(u8"대화방 최대 인원(%d)을 넘었습니다", value)
                                       : Format(u8"요청 최대치(%d)를 넘었습니다", value);
        case RESULT_AUTH_REQUIRED: return u8"인증이 필요한 요청입니다";
        case RESULT_NOT_ONLINE: return u8"상대방이 온라인 상태가 아닙니다";
        case RESULT_NO_PERMISSION: return u8"요청을 처리할 권한이 없습니다";
        case RESULT_CIPHER_ERROR: return u8"암호화 처리 오류";
        default: return Format(u8"지정되지 않은 오류입니다 (%d)", code);
    }
}

ResultAction GetResultAction(int code) {
    switch (code) {
        case RESULT_SERVER_CLOSED:
        case RESULT_UNKNOWN_DEVICE:
        case RESULT_OTHER_DEVICE:
        case RESULT_TOKEN_EXPIRED:
        case RESULT_CIPHER_ERROR: return ResultAction::kCloseAndQuit;
        case RESULT_PROTOCOL_MISMATCH:
        case RESULT_VERSION_MISMATCH: return ResultAction::kStartUpdater;
        case RESULT_ADMIN_LOGOUT: return ResultAction::kLogout;
        default: return ResultAction::kNone;
    }
}

ServerRefusal ReadServerRefusal(const CNvPacket& packet) {
    ServerRefusal r;
    r.code = packet.GetInt(0);
    r.value = packet.GetInt(1);
    r.text = packet.GetString(2);
    r.message = !r.text.empty() ? r.text : GetResultText(packet.Command(), r.code, r.value);
    return r;
}

const char* CommandName(std::uint16_t command) {
    switch (command) {
        case CMD_LOGIN: return "CMD_LOGIN";
        case CMD_LOGOUT: return "CMD_LOGOUT";
        case CMD_PRESENCE: return "CMD_PRESENCE";
        case CMD_BUDDY: return "CMD_BUDDY";
        case CMD_ROOM: return "CMD_ROOM";
        case CMD_CHAT: return "CMD_CHAT";
        case CMD_PROFILE: return "CMD_PROFILE";
        case CMD_VOICE: return "CMD_VOICE";
        case CMD_ORG_LIST: return "CMD_ORG_LIST";
        case CMD_BUDDY_LIST: return "CMD_BUDDY_LIST";
        case CMD_ROOM_LIST: return "CMD_ROOM_LIST";
        case CMD_CONTACT_LIST: return "CMD_CONTACT_LIST";
        case CMD_COMPANY_LIST: return "CMD_COMPANY_LIST";
        case CMD_CALL_SETTING: return "CMD_CALL_SETTING";
        case CMD_USER_SEARCH: return "CMD_USER_SEARCH";
        case CMD_SERVICE: return "CMD_SERVICE";
        case CMD_KEEPALIVE: return "CMD_KEEPALIVE";
        case CMD_HELLO: return "CMD_HELLO";
        default: return "";
    }
}

}  // namespace orvi
