/*
 * Works out what the options pages, the password change and the picture preview must do, as plain
 * functions from values to results with no state kept between calls. The functions stand alone,
 * except that ApplyCallSettings runs its two radio groups through ApplyMode. Bad or missing input
 * shows in the result, as -1, an empty optional, a numbered check or a reply that is not ok, so
 * callers test that first.
 */
#include "messenger/ui/settings_rules.h"

#include "messenger/ui/path_helpers.h"
#include "platform/text.h"
#include "shared/json_reply.h"
#include "shared/text_util.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace orvi {

std::array<TabSpan, 4> SplitTabs(int clientWidth) {
    const int u = std::max(clientWidth, 0) / 4;
    std::array<TabSpan, 4> tabs;
    for (int i = 0; i < 4; ++i) tabs[i] = {i * u, u};
    // The division drops up to 3 pixels, and the last tab takes them: at 403, u is 100 and this
    // width is 103, so the spans cover the client area exactly.
    tabs[3].width = std::max(clientWidth, 0) - 3 * u;
    return tabs;
}

int NotiSecToIndex(int notiSec) {
    // Rounds down to a list step: 12 gives 12 / 5 - 1 = 1, the "10" item. Below 5 the result is
    // negative and becomes item 0; 20 to 24 give 3, and 25 is the first value with no item.
    const int index = notiSec / 5 - 1;
    if (index < 0) return 0;
    return index > 3 ? -1 : index;
}

int IndexToNotiSec(int index) { return (index + 1) * 5; }

int ParseFontSizeText(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value cannot outgrow long long however long the text is; a
        // number out of range sticks at the int limit.
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

int FindItemByPrefix(const std::vector<std::string>& items, const std::string& prefix) {
    if (prefix.empty()) return -1;
    // tolower is undefined for negative values, so the bytes above 127 in UTF-8 text must arrive
    // as unsigned char.
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        if (item.size() < prefix.size()) continue;
        bool match = true;
        for (std::size_t k = 0; k < prefix.size() && match; ++k)
            match = lower(static_cast<unsigned char>(item[k])) == lower(static_cast<unsigned char>(prefix[k]));
        if (match) return static_cast<int>(i);
    }
    return -1;
}

std::string ClipStatusText(const std::string& text) { return TruncateUtf16(text, kStatusTextMaxUnits); }

std::string StatusCounterText(const std::string& text) {
    // The 20 is written out and has to change together with kStatusTextMaxUnits.
    return std::to_string(Utf16Length(text)) + "/20";
}

std::string PhotoTooLargeMessage() {
    return FormatByteSize(kPhotoMaxBytes, false) + " 이상의 파일을 전송할 수 없습니다.";
}

ProfileRequest ChooseProfileRequest(bool statusChanged, bool photoUploaded, bool devicePending) {
    if (statusChanged) return ProfileRequest::StatusText;
    if (photoUploaded) return ProfileRequest::Photo;
    if (devicePending) return ProfileRequest::ReceiveDevice;
    return ProfileRequest::None;
}

PhotoUploadReply ReadPhotoUploadReply(const std::string& body) {
    PhotoUploadReply reply;
    if (body.empty()) {
        reply.message = "파일 업로드 실패 (응답없음)";
        return reply;
    }
    Json::Value root;
    if (!ParseJsonObject(body, root)) {
        reply.message = "업데이트 정보 분석 실패";
        reply.appMessage = true;
        return reply;
    }
    // A field that is missing or not a string reads as empty, so a StatusCode sent as the number
    // 200 does not count as success.
    auto text = [&root](const char* name) {
        const Json::Value& v = root[name];
        return v.isString() ? v.asString() : std::string();
    };
    const std::string status = text("StatusCode");
    const std::string error = text("ErrorMessage");
    if (status != "200") {
        reply.message = error.empty() ? "에러 코드: " + status : status + ") " + error;
        return reply;
    }
    reply.ok = true;
    reply.subDir = text("ProfileSubDir");
    return reply;
}

namespace {

const char* const kModeLetters[3] = {"A", "O", "N"};

// The letter of the selected radio replaces text when it differs; changed is set then.
void ApplyMode(int radio, std::string& text, bool& changed) {
    if (radio < 0 || radio > 2) return;
    if (text != kModeLetters[radio]) {
        text = kModeLetters[radio];
        changed = true;
    }
}

}  // namespace

// Index 0 holds the alert mode, 1 the forward mode, 2 to 5 the four numbers and 6 the forward
// number.
CallApply ApplyCallSettings(const CallTexts& old, const CallControls& controls) {
    CallApply out;
    out.texts = old;
    CallTexts& t = out.texts;
    bool changed = false;
    ApplyMode(controls.alertRadio, t[0], changed);
    ApplyMode(controls.forwardRadio, t[1], changed);
    for (int i = 0; i < 4; ++i) {
        if (t[2 + i] != controls.numbers[i]) {
            t[2 + i] = controls.numbers[i];
            changed = true;
        }
    }
    bool forwardReplaced = false;
    if (controls.numberRadio >= 0 && controls.numberRadio < 4) {
        const std::string& number = controls.numbers[controls.numberRadio];
        // An empty edit never clears the stored forward number.
        if (!number.empty() && number != t[6]) {
            t[6] = number;
            forwardReplaced = true;
        }
    }
    out.sendRequest = forwardReplaced || changed;
    // Compared with old, since changed also covers the alert mode and the number list: a new alert
    // mode alone sends the request but no notice.
    if (t[1] != old[1] || t[6] != old[6]) {
        out.sendNotice = true;
        out.noticeForward = t[1] == "A" ? 1 : 0;
    }
    return out;
}

PasswordCheck CheckPasswordChange(const std::string& current, const std::string& newPassword,
                                  const std::string& confirmation, const std::string& loginId) {
    // CUpdPwDlg::OnSave looks the control up by these numbers, so they must equal IDC_PW_CURRENT,
    // IDC_PW_NEW and IDC_PW_CONFIRM.
    constexpr int kCurrentEdit = 1015, kNewEdit = 1035, kConfirmEdit = 1036;
    if (current.empty()) return {1, "현재 비밀번호를 입력해주세요", kCurrentEdit};
    if (newPassword.empty()) return {2, "신규 비밀번호를 입력해주세요", kNewEdit};
    // Length is counted in UTF-16 units, so a Hangul syllable counts as one and not as its three
    // UTF-8 bytes.
    const std::u16string pw = Utf8ToUtf16(newPassword);
    if (pw.size() < 10) return {3, "비밀번호는 문자와 숫자를 포함하여 10자를 넘어야 합니다.", kNewEdit};
    if (std::none_of(pw.begin(), pw.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return {4, "비밀번호에는 숫자가 입력되어야 합니다.", kNewEdit};
    if (std::none_of(pw.begin(), pw.end(),
                     [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }))
        return {5, "비밀번호에는 문자(대문자/소문자)가 입력되어야 합니다.", kNewEdit};
    if (std::adjacent_find(pw.begin(), pw.end()) != pw.end())
        return {6, "숫자나 문자를 반복적으로 사용할 수 없습니다.", kNewEdit};
    // Searching for an empty ID would match at position 0 and refuse every password, hence the
    // first test.
    if (!loginId.empty() && newPassword.find(loginId) != std::string::npos)
        return {7, "사용자 ID를 비밀번호에 포함할 없습니다.", kNewEdit};
    if (confirmation.empty()) return {8, "신규 비밀번호 확인을 입력해주세요", kConfirmEdit};
    if (confirmation != newPassword) return {9, "신규 비밀번호와 신규 비밀번호 확인이 다릅니다", 0};
    return {};
}

std::optional<ImageFit> FitToImage(int w, int h, const Rect& monitor) {
    if (w <= 0 || h <= 0) return std::nullopt;
    const int dx = monitor.width / 10, dy = monitor.height / 10;
    const Rect area{monitor.x + dx, monitor.y + dy, monitor.width - 2 * dx, monitor.height - 2 * dy};
    // The 35 is kept free here and added to the window's height below. On a 1920 by 1080 monitor
    // at 0,0 W is 1536 and H is 829; a 3072 by 829 picture has s = 2, is drawn 1536 by 414, and
    // its window goes to 192,315 with a height of 449.
    const int W = area.width, H = area.height - 35;
    if (W <= 0 || H <= 0) return std::nullopt;
    if (w >= W || h >= H) {
        const double s = std::max(static_cast<double>(w) / W, static_cast<double>(h) / H);
        w = static_cast<int>(w / s);
        h = static_cast<int>(h / s);
    }
    // Rounding down can leave a very narrow picture with no width: 1 by 2000 in that same area
    // scales to 0.
    if (w == 0) return std::nullopt;
    ImageFit fit;
    fit.width = w;
    fit.height = h;
    fit.window = {area.x + (W - w) / 2, area.y + (H - h) / 2, w < 200 ? 250 : w, (h < 200 ? 250 : h) + 35};
    return fit;
}

bool IsViewOnlyName(const std::string& fileName) {
    return GetFileExtension(fileName) == "bs1";
}

void ViewOnlyTransform(std::string& data, std::uint8_t key) {
    for (char& c : data) c = static_cast<char>(ViewOnlyByte(static_cast<std::uint8_t>(c), key));
}

}  // namespace orvi
