// The dial page's logic without its window: dashes, the key map, the call windows'
// records and the engine call path.
#include "softphone/core/dial_logic.h"

#include <gtest/gtest.h>

#include "softphone/core/caller_picture_box.h"
#include "softphone/core/voip_manager.h"

namespace orvi::softphone {
namespace {

std::string Type(const std::string& keys) {
    std::string n;
    for (char k : keys) n = AddDialKey(n, std::string(1, k));
    return n;
}

TEST(DialDashes, GroupsByLengthAndPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"010", "010"},
        {"0101", "010-1"},
        {"0101234", "010-123-4"},
        {"01012345", "010-123-45"},
        {"0101234567", "010-123-4567"},
        {"01012345678", "010-1234-5678"},  // the third group moves to four digits
        {"021234567", "02-123-4567"},
        {"0212345678", "02-1234-5678"},
        {"0311234567", "031-123-4567"},
        {"12345", "123-45"},
        {"*12#", "*12-#"},
        {"#1", "#1"},
    };
    for (auto [keys, shown] : cases) EXPECT_EQ(Type(keys), shown) << keys;
    // A number given without dashes (SetNumber) gets them as keys come.
    EXPECT_EQ(AddDialKey("0101", "2"), "010-12");
}

TEST(DialKeys, KeyMap) {
    using A = DialKeyAction;
    struct Case {
        int code;
        bool shift, numpad;
        A action;
    } cases[] = {
        {'5', false, false, {A::Key, '5'}},
        {'0', false, true, {A::Key, '0'}},
        {'*', false, true, {A::Key, '*'}},  // the numeric pad's multiply
        {'3', true, false, {A::Key, '#'}},
        {'8', true, false, {A::Key, '*'}},
        {'5', true, false, {}},  // Shift with another digit: nothing
        {'3', true, true, {}},
        {'#', true, false, {A::Key, '#'}},  // as some keyboards deliver it
        {'*', false, false, {A::Key, '*'}},
        {kDialKeyEnter, false, false, {A::Swallow}},
        {kDialKeyEnter, true, false, {A::Swallow}},
        {kDialKeyBackspace, false, false, {A::Erase}},
        {kDialKeyBackspace, true, false, {}},
        {'a', false, false, {}},
    };
    for (const auto& c : cases) {
        const A got = DialKeyForKeyDown(c.code, c.shift, c.numpad);
        EXPECT_TRUE(got == c.action) << c.code << " shift " << c.shift << " numpad " << c.numpad;
    }
}

// Every byte after the last field the record sets is zero.
bool ZeroFrom(const VOICE_LINK_DATA& r, std::size_t offset) {
    return VoiceRecordToBytes(r).find_first_not_of('\0', offset) == std::string::npos;
}

TEST(CallRecords, KindsFieldsAndCuts) {
    const std::string longNumber(40, '7'), longTarget(600, '9');
    VOICE_LINK_DATA c = MakeEndRecord(longNumber);
    EXPECT_EQ(c.nMenu, 2);
    EXPECT_EQ(GetVoiceField(c.sVal0), "C");
    EXPECT_EQ(GetVoiceField(c.sVal2), std::string(29, '7'));
    EXPECT_TRUE(ZeroFrom(c, 184));

    EXPECT_EQ(GetVoiceField(MakeHoldRecord(false, "9").sVal1), "1");
    EXPECT_EQ(GetVoiceField(MakeHoldRecord(true, "9").sVal1), "0");
    EXPECT_EQ(GetVoiceField(MakeHoldRecord(true, "9").sVal0), "H");

    VOICE_LINK_DATA t = MakeTransferRecord(0, longNumber, longTarget);
    EXPECT_EQ(GetVoiceField(t.sVal0), "T");
    EXPECT_EQ(GetVoiceField(t.sVal1), "1");
    EXPECT_EQ(GetVoiceField(t.sVal2), std::string(29, '7'));
    EXPECT_EQ(GetVoiceField(t.sVal4), std::string(511, '9'));
    EXPECT_TRUE(ZeroFrom(t, 1268));
    for (int state : {1, 2, 3, 4, 7})
        EXPECT_EQ(GetVoiceField(MakeTransferRecord(state, "1", "2").sVal1), "0");

    VOICE_LINK_DATA p = MakeFunctionKeyRecord();
    EXPECT_EQ(GetVoiceField(p.sVal0), "P");
    EXPECT_EQ(GetVoiceField(p.sVal2), "13");
    EXPECT_TRUE(ZeroFrom(p, 184));
    EXPECT_EQ(GetVoiceField(p.sVal1), "");
}

TEST(CallerPictureBox, SizeAndPlaceForBothWindows) {
    struct Case {
        int w, h, ox, oy;
        CallerPictureBox box;
    } cases[] = {
        {100, 100, 80, 70, {110, 100, 100, 100, 100, 100}},
        {100, 300, 80, 70, {110, 70, 100, 161, 100, 300}},  // natural scale, cut to 161 rows
        {400, 200, 80, 70, {80, 70, 161, 161, 161, 80}},    // white below it
        {100, 100, 79, 45, {109, 75, 100, 100, 100, 100}},
        {100, 300, 79, 45, {109, 45, 100, 161, 100, 300}},
        {400, 200, 79, 45, {79, 45, 161, 161, 161, 80}},
        {160, 161, 80, 70, {80, 70, 160, 161, 160, 161}},
    };
    for (const auto& c : cases) {
        const CallerPictureBox b = CallerPictureBoxFor(c.w, c.h, c.ox, c.oy);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.ox));
        EXPECT_EQ(b.x, c.box.x);
        EXPECT_EQ(b.y, c.box.y);
        EXPECT_EQ(b.width, c.box.width);
        EXPECT_EQ(b.height, c.box.height);
        EXPECT_EQ(b.drawWidth, c.box.drawWidth);
        EXPECT_EQ(b.drawHeight, c.box.drawHeight);
    }
}

TEST(DialThread, StopFlagAndPush) {
    std::vector<std::string> pushes;
    FmcPushHook() = [&](const std::string& s, const std::string& r, const std::string& type) {
        pushes.push_back(s + ">" + r + ":" + type);
    };
    std::vector<std::string> log;
    CVoipManager voip(voip::AbsentVoipEngine(),
                      [&](voip::Severity, const std::string& t) { log.push_back(t); });
    voip.SetUser("1001");

    // Stopped before it began: the destination is set, nothing else happens.
    StopState stopped;
    stopped.RequestStop();
    EXPECT_EQ(DialThread("0212345678", stopped, voip), 0);
    EXPECT_EQ(voip.GetDestination(), "0212345678");
    EXPECT_TRUE(pushes.empty());

    // Stopped during the wait (here by the push itself): pushed, never dialled.
    StopState stop;
    FmcPushHook() = [&](const std::string& s, const std::string& r, const std::string& type) {
        pushes.push_back(s + ">" + r + ":" + type);
        stop.RequestStop();
    };
    EXPECT_EQ(DialThread("7001", stop, voip), 0);
    EXPECT_EQ(pushes, std::vector<std::string>{"1001>7001:C"});
    EXPECT_TRUE(log.empty());
    FmcPushHook() = nullptr;

    // On a joinable worker with its own stop flag: stopping ends the wait, nothing is dialled.
    int result = 1;
    WorkerThread worker([&] { result = DialThread("7002", *CurrentStopState(), voip); });
    worker.Stop();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace orvi::softphone
