/*
 * Turns the server's numeric result codes into display text and a follow-up action, and maps
 * command words to names through the constant tables of the header. ReadServerRefusal unpacks a
 * refusal packet and falls back on GetResultText when the packet brings no text. Name and row
 * lookups are linear scans that rest on the uniqueness checked at compile time here. No function
 * keeps state between calls.
 */
#include "messenger/core/protocol/commands.h"

#include <cstdio>

#include "messenger/core/protocol/packet.h"

namespace orvi {

namespace {

// The pattern must consume exactly one int. Output beyond 255 bytes is cut, and since the limit
// counts bytes, a cut could split a UTF-8 character.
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
            // Only this code uses value: 50 gives "(50)" in the room text for CMD_ROOM and in the
            // general request text for other commands.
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
        // Unknown codes land here too, as do failures such as RESULT_BAD_LOGIN, so the program
        // carries on after the text.
        default: return ResultAction::kNone;
    }
}

ServerRefusal ReadServerRefusal(const CNvPacket& packet) {
    ServerRefusal r;
    r.code = packet.GetInt(refusal::kCode);
    r.value = packet.GetInt(refusal::kValue);
    r.text = packet.GetString(refusal::kText);
    // With an empty text, code -1 still yields a message, ending in "(-1)"; code 0 leaves it
    // empty.
    r.message = !r.text.empty() ? r.text : GetResultText(packet.Command(), r.code, r.value);
    return r;
}

namespace {

// Compares each pair of rows once. Sub-code 1 under both CMD_LOGIN and CMD_LOGOUT passes; twice
// under CMD_LOGIN fails the build, because FindSubCode would never reach the second row.
constexpr bool SubCodesUniquePerCommand() {
    const std::size_t n = sizeof kSubCodeTable / sizeof kSubCodeTable[0];
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (kSubCodeTable[i].command == kSubCodeTable[j].command &&
                kSubCodeTable[i].subCode == kSubCodeTable[j].subCode)
                return false;
    return true;
}
static_assert(SubCodesUniquePerCommand(), "a sub-code appears twice for one command");

}  // namespace

const char* CommandName(std::uint16_t command) {
    for (const CommandEntry& c : kCommandTable)
        if (c.command == command) return c.name;
    return "";
}

// The result points into the constant table, so it stays valid and must not be freed.
const SubCodeEntry* FindSubCode(std::uint16_t command, std::uint16_t subCode) {
    for (const SubCodeEntry& e : kSubCodeTable)
        if (e.command == command && e.subCode == subCode) return &e;
    return nullptr;
}

const char* SubCodeName(std::uint16_t command, std::uint16_t subCode) {
    // Tested before the lookup because the table has no row for it; the command is not checked, so
    // an unknown one gets this name as well.
    if (subCode == SUB_ERROR) return "SUB_ERROR";
    const SubCodeEntry* e = FindSubCode(command, subCode);
    return e ? e->name : "";
}

}  // namespace orvi
