#pragma once
// The command table of the messaging protocol and the server's result codes.
//
// A packet names its operation by a 16-bit command and a 16-bit sub-code (stored
// together at offset 4 as sub-code * 65536 + command). The server's reply to a request
// usually carries the request's sub-code + 1, its notice to other users + 2. Sub-code
// 1000 on any command is SUB_ERROR, the server's refusal: i result code, i value,
// s text (may be empty).

#include <cstdint>
#include <string>

namespace orvi {

class CNvPacket;

inline constexpr std::uint16_t CMD_LOGIN = 1;
inline constexpr std::uint16_t CMD_LOGOUT = 2;
inline constexpr std::uint16_t CMD_PRESENCE = 3;
inline constexpr std::uint16_t CMD_BUDDY = 4;
inline constexpr std::uint16_t CMD_ROOM = 10;
inline constexpr std::uint16_t CMD_CHAT = 20;
inline constexpr std::uint16_t CMD_PROFILE = 30;
inline constexpr std::uint16_t CMD_VOICE = 50;
inline constexpr std::uint16_t CMD_ORG_LIST = 80;
inline constexpr std::uint16_t CMD_BUDDY_LIST = 81;
inline constexpr std::uint16_t CMD_ROOM_LIST = 83;
inline constexpr std::uint16_t CMD_CONTACT_LIST = 84;
inline constexpr std::uint16_t CMD_COMPANY_LIST = 88;
inline constexpr std::uint16_t CMD_CALL_SETTING = 90;
inline constexpr std::uint16_t CMD_USER_SEARCH = 91;
inline constexpr std::uint16_t CMD_SERVICE = 92;
inline constexpr std::uint16_t CMD_KEEPALIVE = 99;
inline constexpr std::uint16_t CMD_HELLO = 1000;

inline constexpr std::uint16_t SUB_ERROR = 1000;

// The program version the login request carries.
inline constexpr const char* kProtocolClientVersion = "1.0.2.1";

// Result codes of SUB_ERROR and of the forced logout.
inline constexpr int RESULT_NONE = 0;
inline constexpr int RESULT_SERVER_CLOSED = 10;
inline constexpr int RESULT_PROTOCOL_MISMATCH = 11;
inline constexpr int RESULT_VERSION_MISMATCH = 12;
inline constexpr int RESULT_UNKNOWN_DEVICE = 13;
inline constexpr int RESULT_BAD_LOGIN = 14;
inline constexpr int RESULT_OTHER_DEVICE = 15;
inline constexpr int RESULT_TOKEN_EXPIRED = 16;
inline constexpr int RESULT_ADMIN_LOGOUT = 18;
inline constexpr int RESULT_REQUEST_FAILED = 100;
inline constexpr int RESULT_DATA_FAILED = 101;
inline constexpr int RESULT_LIMIT = 102;
inline constexpr int RESULT_AUTH_REQUIRED = 103;
inline constexpr int RESULT_NOT_ONLINE = 200;
inline constexpr int RESULT_NO_PERMISSION = 1000;
inline constexpr int RESULT_CIPHER_ERROR = 1001;

// The text of a result code (UTF-8): code 102 uses the room text for command 10 and
// includes value; code 0 gives ""; unknown codes give "지정되지 않은 오류입니다 (<code>)".
std::string GetResultText(int command, int code, int value);

// What the program does after showing a result code's text.
enum class ResultAction {
    kNone,
    kCloseAndQuit,  // codes 10, 13, 15, 16, 1001
    kStartUpdater,  // codes 11, 12
    kLogout,        // code 18
};
ResultAction GetResultAction(int code);

// A SUB_ERROR packet read: field 0 code and field 1 value (-1 when missing), field 2 text.
struct ServerRefusal {
    int code = -1;
    int value = -1;
    std::string text;
    // The text to show: the packet's own text when not empty, else GetResultText.
    std::string message;
};
ServerRefusal ReadServerRefusal(const CNvPacket& packet);

// A name for logs and tests: "CMD_LOGIN" etc., or "" for an unknown command.
const char* CommandName(std::uint16_t command);

}  // namespace orvi
