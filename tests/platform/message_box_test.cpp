/*
 * Checks which button a message box style defaults to, and how a recorder stands in for real boxes
 * by answering from a script and keeping what was shown.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(MessageBox, DefaultButtonFollowsTypeAndDefButton) {
    // The default button number counts within the type: MB_DEFBUTTON2 on MB_YESNO gives IDNO. The
    // unknown type 0xE falls back to IDOK.
    struct Case {
        unsigned style;
        int button;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {0xE, IDOK},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultButtonOf(c.style), c.button) << c.style;
}

TEST(MessageBox, RecorderRecordsAndAnswersFromItsScript) {
    auto rec = std::make_shared<MessageBoxRecorder>();
    SetMessageBoxes(rec);
    rec->Answer(IDNO);
    EXPECT_EQ(ShowMessageBox({}, "first", "Quen", MB_YESNO), IDNO);
    // The script held one answer and the first box used it, so this one gets the default of MB_OK.
    EXPECT_EQ(ShowMessageBoxTimeout({}, "second", "Quen", MB_OK | MB_ICONWARNING, 1000), IDOK);
    ASSERT_EQ(rec->Count(), 2u);
    EXPECT_EQ(rec->Texts(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(rec->Shown()[1].timeoutMs, 1000u);
    SetMessageBoxes(nullptr);
}

}  // namespace
}  // namespace orvi
