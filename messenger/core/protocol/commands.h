#pragma once
// The command table of the messaging protocol and the server's result codes: the one
// place of every command, sub-code and field position. Code that builds or reads a
// packet uses these names, never the numbers.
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

// ---- field positions ----
// Fields carry no names: the receiver knows them by position, counted from 0. Each
// namespace below names the positions of one message (or of several that share a
// layout). kCount is the number of fields the sender writes; where a list follows the
// fixed fields, its name (kMembers, kLines, ...) is the position of the first item.

// SUB_ERROR, on any command.
namespace refusal { enum : int { kCode, kValue, kText, kCount }; }

namespace login_request {
enum : int {
    kLoginId,
    kPasswordField,  // Base64 of the enciphered password
    kClientKind,     // "P"
    kReserved1,      // " "
    kToken,          // i: the token of the previous accepted login, 0 before any
    kLanguage,       // "KO"
    kReserved2,      // " "
    kCompanyCode,
    kOne,            // i 1
    kVersion,        // the program version
    kRelogin,        // "N" a login the user started, "Y" an automatic one
    kCount
};
}
namespace login_accepted {
// Fields 0, 6, 8 and 9 are not read.
enum : int { kUserSeq = 1, kUserLine = 2, kToken = 3, kCompanyCode = 4, kDeptSeq = 5, kCipherId = 7,
             kRestriction = 10, kCount = 11 };
}
// The own phone record: seven texts, the own extension first.
namespace login_phone_info { enum : int { kExtension = 0, kCount = 7 }; }
namespace logout_forced { enum : int { kResultCode, kCount }; }

// Presence set (client) and one user's change (server; the user in the header).
namespace presence_status { enum : int { kDevice, kStatus, kCount }; }

// Buddy add, delete (client) and deleted (server).
namespace buddy_user { enum : int { kUserSeq, kCount }; }
namespace buddy_added { enum : int { kUserLine, kCount }; }
// Favourite request and notice: "Y" or "N".
namespace buddy_favourite { enum : int { kUserSeq, kFavourite, kCount }; }

namespace room_create { enum : int { kTag, kMembers }; }
namespace room_created { enum : int { kTag, kRoomId, kCount }; }
// Invite request: the room, then one i per invited user.
namespace room_invite { enum : int { kRoomId, kUsers }; }
// The room, then one record line per member (invite reply and notice, member lines,
// members with their flags, the member lines of the room list).
namespace room_members { enum : int { kRoomId, kLines }; }
namespace room_info { enum : int { kRoomId, kRefresh, kCount }; }
namespace room_record { enum : int { kRoomId, kRoomLine, kCount }; }
// The room alone: senders resolved, leave, left.
namespace room_id { enum : int { kRoomId, kCount }; }
namespace room_title { enum : int { kRoomId, kTitle, kFlag, kCount }; }

namespace chat_events { enum : int { kRoomId, kBound, kCount }; }
namespace chat_event_list { enum : int { kRoomId, kEvents }; }
namespace chat_send { enum : int { kRoomId, kKind, kContent, kCount }; }
namespace chat_relay { enum : int { kRoomId, kSender, kDevice, kTime, kText, kReserved, kCount }; }
// A chat event: reply to the sender and notice to the others (sender in the header).
namespace chat_event {
enum : int { kRoomId, kEventSeq, kKind, kTime, kMessage, kExtra, kRelayFlag, kCount };
}
// Read mark request, reply and notice.
namespace chat_read { enum : int { kRoomId, kMark, kCount }; }
namespace chat_delete { enum : int { kRoomId, kEventSeq, kCount }; }

// Profile change request, accepted, another user's change: "R" status text, "I" photo.
namespace profile_change { enum : int { kKind, kValue, kCount }; }
// The receive device: request and reply.
namespace profile_device { enum : int { kDevice, kCount }; }

namespace voice_request { enum : int { kText1, kText2, kCount }; }
namespace voice_reply { enum : int { kText1, kText2, kValue, kCount }; }
namespace voice_group { enum : int { kText1, kText2, kUsers }; }
namespace voice_group_reply { enum : int { kText1, kCount }; }
// The five texts of a softphone link record.
namespace voice_link { enum : int { kKind, kSubKind, kValue2, kExtension, kValue4, kCount }; }
namespace voice_dial { enum : int { kText0, kText1, kText2, kText3, kValue4, kCount }; }
namespace voice_event {
enum : int { kKind, kSubKind, kLine, kCallerLine, kCallerSeq, kOtherSeq, kPhone, kDialPhone, kCount };
}

namespace org_list_request { enum : int { kVersion, kGroupCode, kGroup, kMode, kCount }; }
// A list's version: the next-list requests and the ends of the lists.
namespace list_version { enum : int { kVersion, kCount }; }

// The seven call-setting texts, in the order of the options.
namespace call_settings { enum : int { kCount = 7 }; }

namespace user_search_request { enum : int { kEcho, kText, kTag, kSecond, kScope, kCount }; }
namespace user_search_results { enum : int { kEcho, kLines }; }

namespace service_share { enum : int { kRoom, kKind, kWord, kCard, kUsers }; }
namespace service_answer { enum : int { kRoom, kKind, kWord, kAnswer, kRequester, kCount }; }
namespace service_password { enum : int { kLoginId, kCurrent, kNew, kCompanyCode, kCount }; }
namespace service_password_result { enum : int { kPassword = 2 }; }

namespace keepalive { enum : int { kStatus, kCount }; }

// ---- the table ----

// What the fields of a sub-code are: exactly `fixed` fields, or `fixed` fields and then
// a list (one field per item), or not given (the sender's own business).
struct FieldShape {
    int fixed = 0;
    bool list = false;
    bool known = true;
};
constexpr FieldShape FieldsExactly(int n) { return {n, false, true}; }
constexpr FieldShape FieldsThenList(int n) { return {n, true, true}; }
constexpr FieldShape FieldsUnlisted() { return {0, false, false}; }

enum class Direction : std::uint8_t {
    kToServer,  // the client sends it
    kToClient,  // the server sends it
    kBoth,
};

// X(name, number)
#define ORVI_COMMAND_LIST(X)   \
    X(CMD_LOGIN, 1)            \
    X(CMD_LOGOUT, 2)           \
    X(CMD_PRESENCE, 3)         \
    X(CMD_BUDDY, 4)            \
    X(CMD_ROOM, 10)            \
    X(CMD_CHAT, 20)            \
    X(CMD_PROFILE, 30)         \
    X(CMD_VOICE, 50)           \
    X(CMD_ORG_LIST, 80)        \
    X(CMD_BUDDY_LIST, 81)      \
    X(CMD_ROOM_LIST, 83)       \
    X(CMD_CONTACT_LIST, 84)    \
    X(CMD_COMPANY_LIST, 88)    \
    X(CMD_CALL_SETTING, 90)    \
    X(CMD_USER_SEARCH, 91)     \
    X(CMD_SERVICE, 92)         \
    X(CMD_KEEPALIVE, 99)       \
    X(CMD_HELLO, 1000)

#define ORVI_DEFINE_COMMAND(name, number) inline constexpr std::uint16_t name = number;
ORVI_COMMAND_LIST(ORVI_DEFINE_COMMAND)
#undef ORVI_DEFINE_COMMAND

// Sub-code 1000 on any command: the server's refusal (fields: namespace refusal).
inline constexpr std::uint16_t SUB_ERROR = 1000;

// X(command, name, number, direction, fields)
#define ORVI_SUB_CODE_LIST(X)                                                                               \
    X(CMD_LOGIN, SUB_LOGIN_REQUEST, 1, kToServer, FieldsExactly(login_request::kCount))                     \
    X(CMD_LOGIN, SUB_LOGIN_ACCEPTED, 2, kToClient, FieldsExactly(login_accepted::kCount))                   \
    X(CMD_LOGIN, SUB_LOGIN_PHONE_INFO, 100, kToClient, FieldsExactly(login_phone_info::kCount))             \
                                                                                                            \
    X(CMD_LOGOUT, SUB_LOGOUT_REQUEST, 1, kToServer, FieldsExactly(0))                                       \
    X(CMD_LOGOUT, SUB_LOGOUT_FORCED, 2, kToClient, FieldsExactly(logout_forced::kCount))                    \
                                                                                                            \
    X(CMD_PRESENCE, SUB_PRESENCE_SET, 1, kToServer, FieldsExactly(presence_status::kCount))                 \
    X(CMD_PRESENCE, SUB_PRESENCE_CHANGED, 3, kToClient, FieldsExactly(presence_status::kCount))             \
    X(CMD_PRESENCE, SUB_PRESENCE_BUDDIES, 11, kToServer, FieldsExactly(0))                                  \
    /* one line per user: sequence, PC and phone status */                                                  \
    X(CMD_PRESENCE, SUB_PRESENCE_BUDDIES_REPLY, 12, kToClient, FieldsThenList(0))                           \
    /* one i per user sequence */                                                                           \
    X(CMD_PRESENCE, SUB_PRESENCE_WATCH, 31, kToServer, FieldsThenList(0))                                   \
    /* one line per user: sequence, PC, phone and mobile status */                                          \
    X(CMD_PRESENCE, SUB_PRESENCE_WATCH_REPLY, 32, kToClient, FieldsThenList(0))                             \
    X(CMD_PRESENCE, SUB_PRESENCE_UNWATCH, 34, kToServer, FieldsThenList(0))                                 \
                                                                                                            \
    X(CMD_BUDDY, SUB_BUDDY_ADD, 1, kToServer, FieldsExactly(buddy_user::kCount))                            \
    X(CMD_BUDDY, SUB_BUDDY_ADDED, 2, kToClient, FieldsExactly(buddy_added::kCount))                         \
    X(CMD_BUDDY, SUB_BUDDY_DELETE, 11, kToServer, FieldsExactly(buddy_user::kCount))                        \
    X(CMD_BUDDY, SUB_BUDDY_DELETED, 12, kToClient, FieldsExactly(buddy_user::kCount))                       \
    X(CMD_BUDDY, SUB_BUDDY_FAVOURITE, 21, kToServer, FieldsExactly(buddy_favourite::kCount))                \
    X(CMD_BUDDY, SUB_BUDDY_FAVOURITE_SET, 22, kToClient, FieldsExactly(buddy_favourite::kCount))            \
                                                                                                            \
    X(CMD_ROOM, SUB_ROOM_CREATE, 1, kToServer, FieldsThenList(room_create::kMembers))                       \
    X(CMD_ROOM, SUB_ROOM_CREATED, 2, kToClient, FieldsExactly(room_created::kCount))                        \
    X(CMD_ROOM, SUB_ROOM_INVITE, 11, kToServer, FieldsThenList(room_invite::kUsers))                        \
    X(CMD_ROOM, SUB_ROOM_INVITE_REPLY, 12, kToClient, FieldsThenList(room_members::kLines))                 \
    X(CMD_ROOM, SUB_ROOM_INVITE_NOTICE, 13, kToClient, FieldsThenList(room_members::kLines))                \
    X(CMD_ROOM, SUB_ROOM_INFO, 21, kToServer, FieldsExactly(room_info::kCount))                             \
    X(CMD_ROOM, SUB_ROOM_RECORD, 22, kToClient, FieldsExactly(room_record::kCount))                         \
    X(CMD_ROOM, SUB_ROOM_MEMBER_LINES, 23, kToClient, FieldsThenList(room_members::kLines))                 \
    X(CMD_ROOM, SUB_ROOM_SENDERS, 24, kToClient, FieldsExactly(room_id::kCount))                            \
    X(CMD_ROOM, SUB_ROOM_MEMBERS, 25, kToClient, FieldsThenList(room_members::kLines))                      \
    X(CMD_ROOM, SUB_ROOM_TITLE, 31, kToServer, FieldsExactly(room_title::kCount))                           \
    X(CMD_ROOM, SUB_ROOM_TITLE_SET, 32, kToClient, FieldsExactly(room_title::kCount))                       \
    X(CMD_ROOM, SUB_ROOM_LEAVE, 51, kToServer, FieldsExactly(room_id::kCount))                              \
    X(CMD_ROOM, SUB_ROOM_LEFT, 52, kToClient, FieldsExactly(room_id::kCount))                               \
    X(CMD_ROOM, SUB_ROOM_LEFT_NOTICE, 53, kToClient, FieldsExactly(room_id::kCount))                        \
                                                                                                            \
    X(CMD_CHAT, SUB_CHAT_EVENTS, 1, kToServer, FieldsExactly(chat_events::kCount))                          \
    X(CMD_CHAT, SUB_CHAT_EVENT_LIST, 2, kToClient, FieldsThenList(chat_event_list::kEvents))                \
    X(CMD_CHAT, SUB_CHAT_EVENT_LIST_END, 3, kToClient, FieldsUnlisted())                                    \
    X(CMD_CHAT, SUB_CHAT_SEND, 11, kToServer, FieldsExactly(chat_send::kCount))                             \
    X(CMD_CHAT, SUB_CHAT_SENT, 12, kToClient, FieldsExactly(chat_event::kCount))                            \
    X(CMD_CHAT, SUB_CHAT_NEW, 13, kToClient, FieldsExactly(chat_event::kCount))                             \
    X(CMD_CHAT, SUB_CHAT_RELAY_MOBILE, 15, kToServer, FieldsExactly(chat_relay::kCount))                    \
    X(CMD_CHAT, SUB_CHAT_READ, 21, kToServer, FieldsExactly(chat_read::kCount))                             \
    X(CMD_CHAT, SUB_CHAT_READ_REPLY, 22, kToClient, FieldsExactly(chat_read::kCount))                       \
    X(CMD_CHAT, SUB_CHAT_READ_NOTICE, 23, kToClient, FieldsExactly(chat_read::kCount))                      \
    X(CMD_CHAT, SUB_CHAT_DELETE, 31, kToServer, FieldsExactly(chat_delete::kCount))                         \
    X(CMD_CHAT, SUB_CHAT_DELETED, 32, kToClient, FieldsExactly(chat_delete::kCount))                        \
                                                                                                            \
    X(CMD_PROFILE, SUB_PROFILE_CHANGE, 1, kToServer, FieldsExactly(profile_change::kCount))                 \
    X(CMD_PROFILE, SUB_PROFILE_CHANGED, 2, kToClient, FieldsExactly(profile_change::kCount))                \
    X(CMD_PROFILE, SUB_PROFILE_CHANGED_OTHER, 3, kToClient, FieldsExactly(profile_change::kCount))          \
    X(CMD_PROFILE, SUB_PROFILE_SETTINGS, 21, kToServer, FieldsExactly(0))                                   \
    X(CMD_PROFILE, SUB_PROFILE_SETTINGS_REPLY, 22, kToClient, FieldsExactly(profile_device::kCount))        \
    X(CMD_PROFILE, SUB_PROFILE_DEVICE, 23, kToServer, FieldsExactly(profile_device::kCount))                \
                                                                                                            \
    X(CMD_VOICE, SUB_VOICE_REQUEST, 1, kToServer, FieldsExactly(voice_request::kCount))                     \
    X(CMD_VOICE, SUB_VOICE_REPLY, 2, kToClient, FieldsExactly(voice_reply::kCount))                         \
    X(CMD_VOICE, SUB_VOICE_GROUP, 3, kToServer, FieldsThenList(voice_group::kUsers))                        \
    X(CMD_VOICE, SUB_VOICE_GROUP_REPLY, 4, kToClient, FieldsExactly(voice_group_reply::kCount))             \
    X(CMD_VOICE, SUB_VOICE_LINK, 11, kToServer, FieldsExactly(voice_link::kCount))                          \
    X(CMD_VOICE, SUB_VOICE_DIAL, 12, kToClient, FieldsExactly(voice_dial::kCount))                          \
    X(CMD_VOICE, SUB_VOICE_EVENT, 14, kToClient, FieldsExactly(voice_event::kCount))                        \
                                                                                                            \
    X(CMD_ORG_LIST, SUB_ORG_LIST_REQUEST, 1, kToServer, FieldsExactly(org_list_request::kCount))            \
    X(CMD_ORG_LIST, SUB_ORG_LIST_USERS, 2, kToClient, FieldsThenList(0))                                    \
    X(CMD_ORG_LIST, SUB_ORG_LIST_DEPTS, 3, kToClient, FieldsThenList(0))                                    \
    X(CMD_ORG_LIST, SUB_ORG_LIST_LINKS, 4, kToClient, FieldsThenList(0))                                    \
    X(CMD_ORG_LIST, SUB_ORG_LIST_END, 5, kToClient, FieldsExactly(list_version::kCount))                    \
                                                                                                            \
    /* the buddy-list request of org mode 0 */                                                              \
    X(CMD_BUDDY_LIST, SUB_BUDDY_LIST_REQUEST_ALL, 1, kToServer, FieldsExactly(list_version::kCount))        \
    X(CMD_BUDDY_LIST, SUB_BUDDY_LIST_BUDDIES, 2, kToClient, FieldsThenList(0))                              \
    X(CMD_BUDDY_LIST, SUB_BUDDY_LIST_END, 3, kToClient, FieldsExactly(list_version::kCount))                \
    X(CMD_BUDDY_LIST, SUB_BUDDY_LIST_REQUEST, 11, kToServer, FieldsExactly(list_version::kCount))           \
    X(CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS, 12, kToClient, FieldsThenList(0))                               \
    X(CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS_END, 13, kToClient, FieldsExactly(list_version::kCount))         \
                                                                                                            \
    X(CMD_ROOM_LIST, SUB_ROOM_LIST_REQUEST, 1, kToServer, FieldsExactly(list_version::kCount))              \
    X(CMD_ROOM_LIST, SUB_ROOM_LIST_ROOMS, 2, kToClient, FieldsThenList(0))                                  \
    X(CMD_ROOM_LIST, SUB_ROOM_LIST_MEMBERS, 3, kToClient, FieldsThenList(room_members::kLines))             \
    X(CMD_ROOM_LIST, SUB_ROOM_LIST_END, 4, kToClient, FieldsExactly(list_version::kCount))                  \
                                                                                                            \
    X(CMD_CONTACT_LIST, SUB_CONTACT_LIST_REQUEST, 1, kToServer, FieldsExactly(list_version::kCount))        \
    X(CMD_CONTACT_LIST, SUB_CONTACT_LIST_CONTACTS, 2, kToClient, FieldsThenList(0))                         \
    X(CMD_CONTACT_LIST, SUB_CONTACT_LIST_END, 3, kToClient, FieldsUnlisted())                               \
                                                                                                            \
    X(CMD_COMPANY_LIST, SUB_COMPANY_LIST_COMPANIES, 2, kToClient, FieldsThenList(0))                        \
    X(CMD_COMPANY_LIST, SUB_COMPANY_LIST_END, 3, kToClient, FieldsExactly(list_version::kCount))            \
                                                                                                            \
    X(CMD_CALL_SETTING, SUB_CALL_SETTING_GET, 21, kToServer, FieldsExactly(0))                              \
    X(CMD_CALL_SETTING, SUB_CALL_SETTING_REPLY, 22, kToClient, FieldsExactly(call_settings::kCount))        \
    X(CMD_CALL_SETTING, SUB_CALL_SETTING_SAVE, 23, kToServer, FieldsExactly(call_settings::kCount))         \
    /* the development server's answer to a save; the client reads nothing of it */                         \
    X(CMD_CALL_SETTING, SUB_CALL_SETTING_SAVED, 24, kToClient, FieldsExactly(call_settings::kCount))        \
                                                                                                            \
    X(CMD_USER_SEARCH, SUB_USER_SEARCH_REQUEST, 14, kToServer, FieldsExactly(user_search_request::kCount))  \
    X(CMD_USER_SEARCH, SUB_USER_SEARCH_RESULTS, 15, kToClient, FieldsThenList(user_search_results::kLines)) \
    X(CMD_USER_SEARCH, SUB_USER_SEARCH_END, 16, kToClient, FieldsUnlisted())                                \
                                                                                                            \
    /* the collaboration request and answer go both ways; the server's are relayed */                       \
    X(CMD_SERVICE, SUB_SERVICE_SHARE, 4, kBoth, FieldsThenList(service_share::kUsers))                      \
    X(CMD_SERVICE, SUB_SERVICE_SHARE_ANSWER, 5, kBoth, FieldsExactly(service_answer::kCount))               \
    X(CMD_SERVICE, SUB_SERVICE_PASSWORD, 6, kToServer, FieldsExactly(service_password::kCount))             \
    X(CMD_SERVICE, SUB_SERVICE_PASSWORD_RESULT, 7, kToClient, FieldsUnlisted())                             \
                                                                                                            \
    X(CMD_KEEPALIVE, SUB_KEEPALIVE_CLIENT, 1, kToServer, FieldsExactly(keepalive::kCount))                  \
    /* the server's keep-alive, never dispatched */                                                         \
    X(CMD_KEEPALIVE, SUB_KEEPALIVE_SERVER, 2, kToClient, FieldsExactly(0))                                  \
                                                                                                            \
    X(CMD_HELLO, SUB_HELLO_REQUEST, 1, kToServer, FieldsExactly(0))                                         \
    X(CMD_HELLO, SUB_HELLO_READY, 2, kToClient, FieldsExactly(0))

#define ORVI_DEFINE_SUB_CODE(command, name, number, direction, fields) \
    inline constexpr std::uint16_t name = number;
ORVI_SUB_CODE_LIST(ORVI_DEFINE_SUB_CODE)
#undef ORVI_DEFINE_SUB_CODE

struct CommandEntry {
    std::uint16_t command;
    const char* name;
};
struct SubCodeEntry {
    std::uint16_t command;
    std::uint16_t subCode;
    const char* name;
    Direction direction;
    FieldShape fields;
};

#define ORVI_COMMAND_ENTRY(name, number) CommandEntry{name, #name},
inline constexpr CommandEntry kCommandTable[] = {ORVI_COMMAND_LIST(ORVI_COMMAND_ENTRY)};
#undef ORVI_COMMAND_ENTRY

#define ORVI_SUB_CODE_ENTRY(command, name, number, direction, fields) \
    SubCodeEntry{command, name, #name, Direction::direction, fields},
inline constexpr SubCodeEntry kSubCodeTable[] = {ORVI_SUB_CODE_LIST(ORVI_SUB_CODE_ENTRY)};
#undef ORVI_SUB_CODE_ENTRY

// The table's row of a command word; null when the table does not know it (SUB_ERROR
// included: it has no row of its own).
const SubCodeEntry* FindSubCode(std::uint16_t command, std::uint16_t subCode);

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
// "SUB_LOGIN_ACCEPTED" etc., "SUB_ERROR" for 1000 on any command, "" when unknown.
const char* SubCodeName(std::uint16_t command, std::uint16_t subCode);

}  // namespace orvi
