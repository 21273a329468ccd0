// The web view host and the page bridge on the real web view, scheme and pages.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/uiaction.h>

#include <functional>

#include "messenger/core/app/app_messages.h"
#include "messenger/windows/system_error_text.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {
namespace {

constexpr int kChatPage = 236;
constexpr int kMainPage = 163;
constexpr int kPickerPage = 258;

// Sends a key press to the web view's own widget, as GTK delivers one.
bool PressKey(PageWindow& w, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    auto* widget = GTK_WIDGET(w.Browser().GetView()->GetNativeBackend());
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    // Without it each key press would take one from the widget.
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.time = GDK_CURRENT_TIME;
    GdkDisplay* display = gdk_display_get_default();
    // A hand-made event carries no device, so the seat's keyboard is set as on a real key press.
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    // The first key that produces the keyval is enough. If the keymap has none, the hardware code
    // stays 0 and only the keyval tells the key.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0)
        ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    // True says only that some handler took the event, not whether the host or the page did. A
    // caller that must tell the two apart looks at what the page recorded.
    const bool handled = gtk_widget_event(widget, ev);
    gdk_event_free(ev);
    // The page runs in another process, so the main loop gets time to carry the key over before
    // the caller looks at its effects.
    PumpFor(50);
    return handled;
}

class WebHostTest : public ::testing::Test {
protected:
    // The recorder is shared by the tests. Clearing it lets each one count boxes from zero.
    void SetUp() override { PageBoxes()->Clear(); }
};

TEST_F(WebHostTest, PagesScriptsAndSkinLoadFromInsideTheProgram) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Picker, kPickerPage));
    EXPECT_EQ(w.EvalString("location.href"), "res://Orvi/258");
    EXPECT_EQ(w.EvalString("typeof setInfo + typeof GetTimeString"), "functionfunction");
    EXPECT_EQ(w.EvalString("jQuery.fn.jquery"), "1.9.1");
    EXPECT_EQ(w.EvalString("jQuery.ui.version"), "1.10.4");
    w.Run("var s=document.createElement('script');s.src='/SCRIPT/262';s.onload=function(){window.formLoaded=typeof jQuery.fn.ajaxForm;};document.head.appendChild(s);");
    ASSERT_TRUE(WaitFor([&] { return w.EvalString("window.formLoaded||''") == "function"; }));

    ASSERT_TRUE(w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs()));
    w.Run("window.probe=new Image();probe.src=g_imgRoot+'img_nophoto_45.gif';");
    // naturalWidth is 0 until the image is decoded, so 45 shows that real image data arrived. The
    // style sheet must also hold rules, because a sheet can be listed while it is still empty.
    ASSERT_TRUE(WaitFor([&] {
        return w.Eval("probe.naturalWidth").asInt() == 45 &&
               w.Eval("[].some.call(document.styleSheets,function(s){return /master\\.css$/.test(s.href||'')&&s.cssRules.length>0})").asBool();
    })) << "the skin's style sheet and images load in the page";
    // The skin folder is served read-only and never above itself.
    for (const char* bad : {"res://Orvi/resource/main/../Orvi", "res://Orvi/resource/main/%2E%2E/Orvi",
                            "res://Orvi/resource/main//etc/passwd", "res://Orvi/SCRIPT/999"}) {
        // The flag has three states: 0 while the request is out, 1 when it was refused, 2 when
        // content came back. An error, a status other than 200 and an empty body all count as
        // refused, so the check does not depend on how the scheme reports a refusal.
        w.Run(std::string("window.bad=0;var x=new XMLHttpRequest();x.onload=function(){window.bad=x.status===200&&x.responseText.length?2:1};x.onerror=function(){window.bad=1};x.open('GET','") + bad + "');x.send();");
        ASSERT_TRUE(WaitFor([&] { return w.Eval("window.bad").asInt() != 0; })) << bad;
        EXPECT_EQ(w.Eval("window.bad").asInt(), 1) << bad;
    }
}

TEST_F(WebHostTest, ViewsComeAndGoAndThePagesStillLoad) {
    // Each round destroys its window at the closing brace, so the next view is made after an
    // earlier one has been torn down.
    for (int round = 0; round < 3; ++round) {
        PageWindow w;
        ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage)) << round;
        EXPECT_EQ(w.EvalString("typeof getAppValue"), "function");
    }
    PageWindow again;
    ASSERT_TRUE(again.Open(WebWindowKind::Main, kMainPage));
    // Reload takes a page number, so the same view moves from page 163 to page 236.
    ASSERT_TRUE(again.Reload(kChatPage));
    EXPECT_EQ(again.EvalString("location.href"), "res://Orvi/236");
}

TEST_F(WebHostTest, AViewClosedWithCallsOutWaitsForTheirResults) {
    for (int round = 0; round < 3; ++round) {
        PageWindow w;
        ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage)) << round;
        w.Run("window.add=function(){};");
        // There is no Settle after these calls on purpose: the window has to be destroyed while
        // results are still on their way.
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(w.Bridge().CallPageScript("add", std::to_string(i)));
        // The window goes at once; the results of its calls still come back to its view.
    }
    // The count belongs to the class, not to one window, so it can be read after the windows are
    // gone. Reaching 0 shows that a view kept for late results is released in the end.
    EXPECT_TRUE(WaitFor([] { return CWebBrowser2::ParkedViewCount() == 0; })) << "parked views are destroyed";
    PageWindow again;
    ASSERT_TRUE(again.Open(WebWindowKind::Chat, kChatPage));
    EXPECT_EQ(again.EvalString("typeof getAppValue"), "function");
}

TEST_F(WebHostTest, ArgumentsArriveUnchanged) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage));
    // slice turns the arguments object into a true array, which Eval can hand back as a JSON array
    // with a size.
    w.Run("window.rec=function(){window.got=[].slice.call(arguments);};");
    // Each text could break a call built as script source: quotes and backslashes end or alter a
    // literal, U+2028 and U+2029 count as line ends in older script rules, and a closing script
    // tag could end the script. The last, empty text must still arrive as an argument, so seven go
    // in and seven come out.
    const std::vector<std::string> texts = {"say \"hi\" and 'bye'", "back\\slash\\", "line\u2028sep\u2029par",
                                            "</script><script>window.owned=1</script>", "한글 텍스트",
                                            std::string("ctl\x01\x1f\n\r\t") + "end", ""};
    // This call takes a ready list, so nothing is split or trimmed, unlike the CallPageScript
    // cases below.
    ASSERT_TRUE(w.Bridge().CallPageScriptArgs("rec", texts));
    w.Settle();
    const Json::Value got = w.Eval("got");
    ASSERT_EQ(got.size(), texts.size());
    for (Json::ArrayIndex i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].asString(), texts[i]) << i;
    EXPECT_TRUE(w.Eval("window.owned===undefined").asBool());

    // The argument text is split at U+0008 and every piece trimmed.
    struct Case {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  a \b b\t\b", {"a", "b", ""}},
        {"one", {"one"}},
        {"\b", {"", ""}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(w.Bridge().CallPageScript("rec", c.text));
        w.Settle();
        // rec replaces got on every call, so a call without arguments reads back as an empty list
        // and not as the previous case's values.
        const Json::Value v = w.Eval("got");
        std::vector<std::string> args;
        for (const auto& a : v) args.push_back(a.asString());
        EXPECT_EQ(args, c.args) << c.text;
    }
}

TEST_F(WebHostTest, TwoThousandCallsRunInOrder) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage));
    // Arguments arrive as text. Number converts them because the check below compares each with
    // its index by ===, which would fail for "5" against 5.
    w.Run("window.seen=[];window.add=function(n){seen.push(Number(n));};");
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(w.Bridge().CallPageScript("add", std::to_string(i)));
    w.Settle();
    EXPECT_EQ(w.Eval("seen.length").asInt(), 2000);
    EXPECT_TRUE(w.Eval("seen.every(function(v,i){return v===i;})").asBool());
    // A failed call would show up here as a box, even if the sequence looked right.
    EXPECT_EQ(PageBoxes()->Count(), 0u);
}

TEST_F(WebHostTest, FailuresShowOneBoxPerNameAndNoneBeforeLoad) {
    {
        PageWindow unloaded;
        EXPECT_FALSE(unloaded.Open(WebWindowKind::Main, 999999, 400, 300, 1500)) << "no such page";
        // With no page loaded the call is refused at once and is not kept for later. Neither this
        // nor the read below may raise a box: the count of two further down includes this block.
        EXPECT_FALSE(unloaded.Bridge().CallPageScript("setInfo", "a"));
        EXPECT_EQ(unloaded.Bridge().GetPageAppValue(1), "");
    }
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage));
    w.Run("window.boom=function(){throw new Error('x');};");
    // True means only that the call was handed to the page. That the function does not exist is
    // found out later and reported by a box, not by the return value.
    EXPECT_TRUE(w.Bridge().CallPageScript("noSuchFunction", "secret argument"));
    EXPECT_TRUE(w.Bridge().CallPageScript("noSuchFunction", ""));
    EXPECT_TRUE(w.Bridge().CallPageScript("boom", ""));
    EXPECT_TRUE(w.Bridge().CallPageScript("boom", ""));
    // A name that is no plain identifier is refused before anything is sent, so it returns false
    // and adds no box.
    EXPECT_FALSE(w.Bridge().CallPageScript("not a name()", ""));
    w.Settle();
    PumpFor(50);
    auto shown = PageBoxes()->Shown();
    // Four calls failed in the page under two names, so there are two boxes, in the order in which
    // the names first failed.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "ORVI");
    EXPECT_EQ(shown[0].text, GetSystemErrorText(DISP_E_UNKNOWNNAME));
    EXPECT_EQ(shown[1].text, GetSystemErrorText(DISP_E_EXCEPTION));
    // The box must not repeat the arguments of the failed call, which may be private text.
    EXPECT_EQ(shown[0].text.find("secret"), std::string::npos);
    // A new load shows a failing name once more.
    ASSERT_TRUE(w.Reload(kChatPage));
    w.Bridge().CallPageScript("noSuchFunction", "");
    w.Settle();
    PumpFor(50);
    // The two earlier boxes plus one: the reload forgot that noSuchFunction had already been
    // reported.
    EXPECT_EQ(PageBoxes()->Count(), 3u);
}

TEST_F(WebHostTest, AppValuesAreTextBothWays) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage));
    // The loop starts at 2 because app_value1 is the page's own element.
    w.Run("for(var i=2;i<=12;i++){var d=document.createElement('div');d.id='app_value'+i;d.style.display='none';document.body.appendChild(d);}");
    PageAppValues values;
    // Slots count from 0 and element ids from 1, so values[0] goes to app_value1 and values[11] to
    // app_value12.
    values[0] = "  <b>bold</b> & more ";
    values[11] = "twelve";
    ASSERT_TRUE(w.Bridge().SetPageAppValues(values));
    // Outer spaces are trimmed on reading, but the tags come back as written. The child count of 0
    // below shows that they were stored as text and not parsed into elements.
    EXPECT_EQ(w.Bridge().GetPageAppValue(1), "<b>bold</b> & more");
    EXPECT_EQ(w.Bridge().GetPageAppValue(12), "twelve");
    EXPECT_EQ(w.EvalString("document.getElementById('app_value1').children.length+''"), "0");
    // There is no thirteenth value, and asking for one gives empty text instead of a failure.
    EXPECT_EQ(w.Bridge().GetPageAppValue(13), "");
    std::string text;
    EXPECT_TRUE(w.Bridge().FindPageElementById("app_value12", &text));
    EXPECT_EQ(text, "twelve");
    EXPECT_FALSE(w.Bridge().FindPageElementById("nothing here"));
    // An element the page replaced, or one holding markup, takes the next values whole.
    w.Run("var o=document.getElementById('app_value12'),n=document.createElement('div');n.id='app_value12';"
          "o.parentNode.replaceChild(n,o);document.getElementById('app_value2').innerHTML='<i>x</i>y';");
    values[1] = "second";
    values[11] = "again";
    ASSERT_TRUE(w.Bridge().SetPageAppValues(values));
    EXPECT_EQ(w.Bridge().GetPageAppValue(12), "again");
    EXPECT_EQ(w.EvalString("document.getElementById('app_value2').innerHTML"), "second");
    // The name sits two levels below the row, beside an element whose class merely begins with the
    // same letters. The class has to match whole and in the same case, so "username" finds
    // nothing.
    w.Run("document.body.insertAdjacentHTML('beforeend','<div id=\"row\"><span class=\"x\"><i class=\"userName\">김철수</i></span><b class=\"userNames\">no</b></div>');");
    EXPECT_EQ(w.Bridge().FindChildTextByClass("userName", "row"), "김철수");
    EXPECT_EQ(w.Bridge().FindChildTextByClass("username", "row"), "");
}

TEST_F(WebHostTest, CommandsArriveOnceInOrderFromThePageOnly) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage));
    // The page may send commands while it loads. They are dropped so that the counts below start
    // at zero.
    w.commands.clear();
    // After C++ unescaping the script sees \f, a form feed inside the argument, and it arrives as
    // a space: "x y".
    w.Run("SendToApp('First','a b','x\\fy');SendToApp('Second','한글','(paren)');SendToApp('Third');");
    ASSERT_TRUE(w.WaitCommands(3));
    // WaitCommands has its three by now. The extra time lets a command delivered twice show up in
    // the count.
    PumpFor(50);
    ASSERT_EQ(w.commands.size(), 3u);
    EXPECT_EQ(w.commands[0], (CStringArray{"First", "a b", "x y"}));
    EXPECT_EQ(w.commands[1], (CStringArray{"Second", "한글", "(paren)"}));
    EXPECT_EQ(w.commands[2], (CStringArray{"Third"}));

    // A message without the page's token, a frame of another origin, and a command
    // navigation: nothing runs.
    w.Run("window.webkit.messageHandlers.orvi.postMessage('guess appscript:ToApp(Forged)');"
          "var f=document.createElement('iframe');f.src='data:text/html,<script>"
          "try{parent.orviReceiveToken(\"x\")}catch(e){}"
          "window.webkit.messageHandlers.orvi.postMessage(\"x appscript:ToApp(FromFrame)\");"
          "location.href=\"appscript:ToApp(FrameNav)\";</script>';document.body.appendChild(f);"
          "location.href='appscript:ToApp(Navigated)';");
    // A refusal gives no signal to wait for, so a fixed time has to pass.
    PumpFor(500);
    w.Run("SendToApp('After','x%20y');");
    ASSERT_TRUE(w.WaitCommands(4));
    PumpFor(100);
    // After being the fourth command shows both that the refused ones left no trace and that the
    // channel still works.
    ASSERT_EQ(w.commands.size(), 4u);
    EXPECT_EQ(w.commands[3], (CStringArray{"After", "x y"})) << "\"%20\" arrives as a space";
    EXPECT_EQ(w.EvalString("location.href"), "res://Orvi/163");
}

TEST_F(WebHostTest, NavigationFollowsTheWindowsTable) {
    PageWindow chat;
    ASSERT_TRUE(chat.Open(WebWindowKind::Chat, kChatPage));
    // A chat window refuses web addresses and a res address without a page number. The addresses
    // are on the local machine, so nothing would leave it even if a load began.
    for (const char* url : {"http://127.0.0.1:9/", "https://127.0.0.1:9/", "res://Orvi/"}) {
        chat.Run(std::string("location.href='") + url + "';");
        PumpFor(200);
        EXPECT_EQ(chat.EvalString("location.href"), "res://Orvi/236") << url;
    }
    chat.Run("location.href='res://Orvi/163';");
    ASSERT_TRUE(WaitFor([&] { return chat.EvalString("location.href") == "res://Orvi/163"; }));

    // New windows open outside only for web and mail addresses.
    ExternallyOpened().clear();
    // Five window.open calls and one clicked link with target _blank. Both ways of asking for a
    // new window end in the same list, in order; the file and javascript addresses are missing
    // from it.
    chat.Run("window.open('https://example.invalid/a');window.open('mailto:a@b.c');window.open('file:///etc/passwd');"
             "window.open('javascript:1');document.body.insertAdjacentHTML('beforeend','<a id=\"ln\" href=\"http://x.invalid/\" target=\"_blank\">x</a>');"
             "document.getElementById('ln').click();");
    PumpFor(300);
    EXPECT_EQ(ExternallyOpened(), (std::vector<std::string>{"https://example.invalid/a", "mailto:a@b.c", "http://x.invalid/"}));
}

TEST_F(WebHostTest, KeysFollowTheKeyPolicy) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage));
    // loadMark lives in the page's window object and would be lost on a reload, so it still being
    // 1 shows that F5 did nothing. The listener records the keys that got through to the page.
    w.Run("window.loadMark=1;window.keys=[];document.addEventListener('keydown',function(e){keys.push(e.key)});");
    w.Browser().GetView()->SetFocus();
    PumpFor(50);

    EXPECT_TRUE(PressKey(w, GDK_KEY_F5));
    EXPECT_TRUE(PressKey(w, GDK_KEY_x, GDK_MOD1_MASK));
    EXPECT_TRUE(PressKey(w, GDK_KEY_Escape)) << "no notify window yet: the page sees Esc";
    PumpFor(300);
    EXPECT_EQ(w.Eval("window.loadMark").asInt(), 1) << "F5 does not reload";


    w.Browser().SetNotifyWindow(w.GetTargetHandle());
    // Emptied so that the two messages counted below can come only from the keys that follow.
    w.messages.clear();
    EXPECT_TRUE(PressKey(w, GDK_KEY_Escape));
    // The marker decides about Enter alone: Esc was reported just above with the marker still at
    // 0.
    EXPECT_FALSE(w.Browser().HandleKey(VK_RETURN, false)) << "marker 0: Enter is the page's";
    w.Browser().SetKeyMarker(kEnterToNotifyMarker);
    EXPECT_TRUE(PressKey(w, GDK_KEY_Return));
    PumpFor(50);
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[0].message, WM_APP_NOTICE);
    EXPECT_EQ(w.messages[0].wParam, 3u);
    // lParam carries the key code: 27 for Esc, then 13 for Enter.
    EXPECT_EQ(w.messages[0].lParam, 27);
    EXPECT_EQ(w.messages[1].lParam, 13);
    PumpFor(200);
    // Escape is left out of this check because the first press, made without a notify window, was
    // the page's to see.
    EXPECT_TRUE(w.Eval("keys.indexOf('F5')<0&&keys.indexOf('x')<0&&keys.indexOf('Enter')<0").asBool())
        << "consumed keys never reach the page: " << w.EvalString("keys.join()");
}

TEST_F(WebHostTest, RightClickGivesScreenPointAndElementWithoutMenu) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage, 600, 400));
    w.Bridge().CallPageScript("renderComplete", "");
    // The row covers x from 100 to 300 and y from 120 to 160, so the point (150,140) used below
    // lies inside it.
    w.Run("document.body.insertAdjacentHTML('beforeend','<div id=\"fr_7\" class=\"row\" style=\"position:fixed;left:100px;top:120px;width:200px;height:40px;background:#ccc\"><span class=\"userName\">이영희</span><p><b>in</b></p></div>');");
    // The window is on screen and the row under the point before the pointer goes there;
    // the click follows once the page has seen the pointer arrive.
    ASSERT_TRUE(WaitFor([&] { return w.Frame()->IsShownOnScreen() && w.EvalString("(document.elementFromPoint(150,140)||{}).id||''") == "fr_7"; }, 10000));
    w.Run("window.moved=0;document.addEventListener('mousemove',function(e){if(e.clientX===150&&e.clientY===140)window.moved=1;});");
    PumpFor(100);
    // The simulator works in screen coordinates, while the page's listener checks the client point
    // (150,140).
    const wxPoint target = w.Browser().GetView()->ClientToScreen(wxPoint(150, 140));
    // The group has its display to itself; still, each try raises the window, puts the
    // pointer there, waits until the page saw it arrive, then clicks.
    wxUIActionSimulator sim;
    auto got = [&](unsigned message) {
        for (const auto& m : w.messages)
            if (m.message == message) return true;
        return false;
    };
    // One try allows 2 seconds for the pointer to arrive and 2 for the message, and the whole runs
    // for up to 30 seconds. A try whose move never reached the page returns false without
    // clicking, so no click lands on a wrong spot.
    auto clickUntil = [&](unsigned message, const std::function<void()>& click) {
        return WaitFor([&] {
            w.Frame()->Raise();  // above any other test's window
            w.Run("window.moved=0;");
            sim.MouseMove(target);
            if (!WaitFor([&] { return w.Eval("window.moved").asInt() == 1; }, 2000)) return false;
            click();
            return WaitFor([&] { return got(message); }, 2000);
        }, 30000);
    };
    ASSERT_TRUE(clickUntil(WM_WEB_RCLICK, [&] { sim.MouseClick(wxMOUSE_BTN_RIGHT); }));
    bool moved = false;
    // The move packs both coordinates into lParam, x in the low 16 bits and y above them:
    // (150,140) would be 140 * 65536 + 150 = 9175190.
    for (const auto& m : w.messages)
        if (m.message == WM_MOUSEMOVE && (m.lParam & 0xFFFF) == target.x && (m.lParam >> 16) == target.y) moved = true;
    EXPECT_TRUE(moved) << "the move reached the owner with the screen point";
    PageWindow::Message m{};
    // Several tries may have left several messages, and the last one is kept. Here x is in wParam
    // and y in lParam, unlike the packed move.
    for (const auto& each : w.messages)
        if (each.message == WM_WEB_RCLICK) m = each;
    EXPECT_NEAR(static_cast<int>(m.wParam), target.x, 2);
    EXPECT_NEAR(static_cast<int>(m.lParam), target.y, 2);
    EXPECT_EQ(w.Browser().LastClickElement().id, "fr_7");
    EXPECT_EQ(w.Browser().LastClickElement().userName, "이영희");
    // Cleared so that the wait for the double click cannot be met by an earlier message.
    w.messages.clear();
    ASSERT_TRUE(clickUntil(WM_WEB_DBLCLK, [&] { sim.MouseDblClick(); }));
}

TEST_F(WebHostTest, AlertsAreBoxesCaptionedQuen) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Picker, kPickerPage));
    // An alert holds up the script that calls it. From a timer it opens after Run's own script has
    // ended.
    w.Run("setTimeout(function(){alert('알림 <b>x</b>');},0);");
    ASSERT_TRUE(WaitFor([&] { return PageBoxes()->Count() == 1; }));
    EXPECT_EQ(PageBoxes()->Shown()[0].caption, "Quen");
    EXPECT_EQ(PageBoxes()->Shown()[0].text, "알림 <b>x</b>");
}

// A box whose own loop sees its page's window go, as when the program ends under it.
class ClosingBoxes : public MessageBoxes {
public:
    std::function<void()> whileShown;
    int shown = 0;
    int Show(const MessageBoxRequest&) override {
        ++shown;
        if (whileShown) whileShown();
        // The loop runs on while Show is still on the stack, so the closed window's clean-up
        // happens underneath the open box. Only then does the answer go back to a page that is
        // gone.
        PumpFor(200);
        return IDOK;
    }
};

TEST_F(WebHostTest, AWindowClosedUnderAnOpenAlertOrConfirmationLeavesNothingBehind) {
    auto boxes = std::make_shared<ClosingBoxes>();
    SetMessageBoxes(boxes);
    for (const char* script : {"setTimeout(function(){alert('x');},0);", "setTimeout(function(){confirm('y');},0);"}) {
        // Held by pointer so that the box's callback can destroy the window in the middle of the
        // call.
        auto w = std::make_unique<PageWindow>();
        ASSERT_TRUE(w->Open(WebWindowKind::Chat, kChatPage));
        boxes->whileShown = [&w] { w.reset(); };
        const int before = boxes->shown;
        w->Run(script);
        // Both must hold: exactly one more box was shown, and the window went while it was open.
        EXPECT_TRUE(WaitFor([&] { return boxes->shown == before + 1 && !w; })) << script;
    }
    // The recorder is put back because the other tests read their boxes from it.
    SetMessageBoxes(PageBoxes());
    EXPECT_TRUE(WaitFor([] { return CWebBrowser2::ParkedViewCount() == 0; }));
    PageWindow again;
    ASSERT_TRUE(again.Open(WebWindowKind::Chat, kChatPage));
    EXPECT_EQ(again.EvalString("typeof getAppValue"), "function");
}

}  // namespace
}  // namespace orvi::test
