// The command table's numbers and the result-code texts and actions.

#include "messenger/core/protocol/commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "messenger/core/protocol/packet.h"

namespace orvi {
namespace {

// The expected values are bare literals, so renumbering a constant fails here. CMD_HELLO and
// SUB_ERROR share 1000 without clashing, because command and sub-code sit in separate halves of
// the command word.
TEST(Commands, Numbers) {
    const std::pair<std::uint16_t, int> table[] = {
        {CMD_LOGIN, 1},         {CMD_LOGOUT, 2},        {CMD_PRESENCE, 3},      {CMD_BUDDY, 4},
        {CMD_ROOM, 10},         {CMD_CHAT, 20},         {CMD_PROFILE, 30},      {CMD_VOICE, 50},
        {CMD_ORG_LIST, 80},     {CMD_BUDDY_LIST, 81},   {CMD_ROOM_LIST, 83},    {CMD_CONTACT_LIST, 84},
        {CMD_COMPANY_LIST, 88}, {CMD_CALL_SETTING, 90}, {CMD_USER_SEARCH, 91},  {CMD_SERVICE, 92},
        {CMD_KEEPALIVE, 99},    {CMD_HELLO, 1000},      {SUB_ERROR, 1000},
    };
    for (const auto& [constant, number] : table) EXPECT_EQ(constant, number);
    EXPECT_STREQ(CommandName(CMD_KEEPALIVE), "CMD_KEEPALIVE");
    // A number without an entry gives an empty string, not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(CommandName(7), "");
}

// The command table against the protocol's list: every command, and per command the
// sub-codes the client sends ("c"), the server sends ("s") or both send ("b").
TEST(Commands, TableHoldsTheProtocolList) {
    // Each string lists sub-codes in the order kSubCodeTable holds them, so moving an entry within
    // one command fails the test. The order of the commands does not matter, since both maps sort
    // by key.
    const std::map<std::uint16_t, std::string> protocol = {
        {CMD_LOGIN, "c1 s2 s100"},
        {CMD_LOGOUT, "c1 s2"},
        {CMD_PRESENCE, "c1 s3 c11 s12 c31 s32 c34"},
        {CMD_BUDDY, "c1 s2 c11 s12 c21 s22"},
        {CMD_ROOM, "c1 s2 c11 s12 s13 c21 s22 s23 s24 s25 c31 s32 c51 s52 s53"},
        {CMD_CHAT, "c1 s2 s3 c11 s12 s13 c15 c21 s22 s23 c31 s32"},
        {CMD_PROFILE, "c1 s2 s3 c21 s22 c23"},
        {CMD_VOICE, "c1 s2 c3 s4 c11 s12 s14"},
        {CMD_ORG_LIST, "c1 s2 s3 s4 s5"},
        {CMD_BUDDY_LIST, "c1 s2 s3 c11 s12 s13"},  // 1: the request of org mode 0
        {CMD_ROOM_LIST, "c1 s2 s3 s4"},
        {CMD_CONTACT_LIST, "c1 s2 s3"},
        {CMD_COMPANY_LIST, "s2 s3"},
        {CMD_CALL_SETTING, "c21 s22 c23 s24"},  // 24: the development server's answer
        {CMD_USER_SEARCH, "c14 s15 s16"},
        {CMD_SERVICE, "b4 b5 c6 s7"},
        {CMD_KEEPALIVE, "c1 s2"},  // 2: the development server's keep-alive
        {CMD_HELLO, "c1 s2"},
    };
    std::map<std::uint16_t, std::string> table;
    // This pass comes first to seed an empty list per command. A command without sub-codes then
    // still shows up in the final comparison, and the next loop can detect an unknown command.
    for (const CommandEntry& c : kCommandTable) {
        EXPECT_EQ(std::string(c.name).rfind("CMD_", 0), 0u) << c.name;
        EXPECT_TRUE(table.emplace(c.command, "").second) << "command " << c.command << " twice";
    }
    std::set<std::uint32_t> words;
    for (const SubCodeEntry& e : kSubCodeTable) {
        // This must stop the test: for an unknown command CommandName gives an empty string, on
        // which substr(4) would throw.
        ASSERT_TRUE(table.count(e.command)) << e.name << ": command not in the table";
        // The pair must be unique, not the sub-code alone. Command 10 with sub-code 53 becomes 53
        // * 65536 + 10 = 3473418.
        EXPECT_TRUE(words.insert(MakeCommandWord(e.command, e.subCode)).second) << e.name << " twice";
        // SUB_ERROR can answer different commands, so it stays out of the table. SubCodeName still
        // knows it, while FindSubCode returns null for it, as the last checks show.
        EXPECT_NE(e.subCode, SUB_ERROR) << e.name;
        // SUB_<command>_...: the name says which command it belongs to.
        const std::string stem = std::string(CommandName(e.command)).substr(4);
        // For CMD_CHAT the stem is CHAT, so the name must start with SUB_CHAT_.
        EXPECT_EQ(std::string(e.name).rfind("SUB_" + stem + "_", 0), 0u) << e.name;
        EXPECT_STREQ(SubCodeName(e.command, e.subCode), e.name);
        // Compares addresses: the lookup must return the table's own entry, which is why the loop
        // binds e by reference.
        EXPECT_EQ(FindSubCode(e.command, e.subCode), &e);
        std::string& list = table[e.command];
        if (!list.empty()) list += ' ';
        list += (e.direction == Direction::kToServer ? "c" : e.direction == Direction::kToClient ? "s" : "b") +
                std::to_string(e.subCode);
    }
    EXPECT_EQ(table, protocol);
    EXPECT_STREQ(SubCodeName(CMD_CHAT, SUB_ERROR), "SUB_ERROR");
    EXPECT_STREQ(SubCodeName(CMD_CHAT, 99), "");
    EXPECT_EQ(FindSubCode(CMD_CHAT, SUB_ERROR), nullptr);
}

// Unknown codes such as 17 and -1 get a general text containing the number, and no action. For
// code 102 the command picks the wording and the value is inserted: 50 is a room's member limit
// for command 10, a request limit for command 20.
TEST(ResultCodes, TextsAndActions) {
    struct Case {
        int command, code, value;
        const char* text;
        ResultAction action;
    } cases[] = {
        {1, 0, 0, "", ResultAction::kNone},
        {1, 10, 0, u8"서버측에서 연결을 종료했습니다", ResultAction::kCloseAndQuit},
        {1, 11, 0, u8"통신 프로토콜이 일치하지않습니다\n(최신 프로그램으로 업데이트 해주세요)",
         ResultAction::kStartUpdater},
        {1, 12, 0, u8"클라이언트 버전이 일치하지않습니다\n(최신 프로그램으로 업데이트 해주세요)",
         ResultAction::kStartUpdater},
        {1, 13, 0, u8"인증되지않은 기기입니다", ResultAction::kCloseAndQuit},
        {1, 14, 0, u8"로그인 아이디 또는 패스워드가 일치하지않습니다", ResultAction::kNone},
        {1, 15, 0, u8"다른 디바이스에서 로그인했습니다", ResultAction::kCloseAndQuit},
        {1, 16, 0, u8"인증 토큰이 만료되었습니다", ResultAction::kCloseAndQuit},
        {1, 17, 0, u8"지정되지 않은 오류입니다 (17)", ResultAction::kNone},
        {2, 18, 0, u8"권한자/관리자에 의해 종료되었습니다", ResultAction::kLogout},
        {20, 100, 0, u8"요청 처리를 실패했습니다", ResultAction::kNone},
        {20, 101, 0, u8"데이터 처리를 실패했습니다", ResultAction::kNone},
        {10, 102, 50, u8"대화방 최대 인원(50)을 넘었습니다", ResultAction::kNone},
        {20, 102, 50, u8"요청 최대치(50)를 넘었습니다", ResultAction::kNone},
        {20, 103, 0, u8"인증이 필요한 요청입니다", ResultAction::kNone},
        {20, 200, 0, u8"상대방이 온라인 상태가 아닙니다", ResultAction::kNone},
        {20, 1000, 0, u8"요청을 처리할 권한이 없습니다", ResultAction::kNone},
        {20, 1001, 0, u8"암호화 처리 오류", ResultAction::kCloseAndQuit},
        {20, -1, 0, u8"지정되지 않은 오류입니다 (-1)", ResultAction::kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetResultText(c.command, c.code, c.value), c.text) << c.code;
        EXPECT_EQ(GetResultAction(c.code), c.action) << c.code;
    }
}

// Builds a refusal as the client would receive it: code, value, then an optional text. A null text
// leaves the field out, while "" adds an empty one; {14, 0} with null gives 28 + 7 + 7 = 42 bytes.
std::unique_ptr<CNvPacket> Refusal(std::uint16_t command, std::initializer_list<int> ints, const char* text) {
    CNvPacket p(command, SUB_ERROR);
    for (int v : ints) p.AddInt(v);
    if (text) p.AddString(text);
    p.Finish();
    return CNvPacket::FromBytes(p.Start(), static_cast<std::size_t>(p.LengthField()));
}

TEST(ResultCodes, ServerRefusal) {
    struct Case {
        const char* what;
        std::unique_ptr<CNvPacket> packet;
        int code;
        std::string message;
    };
    // A text in the packet beats the table, and an empty or absent one falls back to it. With no
    // fields at all, the missing code reads as -1 and ends up in the general text.
    Case cases[] = {
        {"own text wins", Refusal(CMD_CHAT, {14, 0}, u8"서버 점검 중"), 14, u8"서버 점검 중"},
        {"empty text: the table", Refusal(CMD_ROOM, {102, 50}, ""), 102, u8"대화방 최대 인원(50)을 넘었습니다"},
        {"code 0, no text: nothing", Refusal(CMD_CHAT, {0, 0}, ""), 0, ""},
        {"no fields", Refusal(CMD_CHAT, {}, nullptr), -1, u8"지정되지 않은 오류입니다 (-1)"},
        {"login refusal", Refusal(CMD_LOGIN, {14, 0}, nullptr), 14, u8"로그인 아이디 또는 패스워드가 일치하지않습니다"},
    };
    // Bound by reference because the unique_ptr member makes Case impossible to copy.
    for (const auto& c : cases) {
        ServerRefusal r = ReadServerRefusal(*c.packet);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace orvi
