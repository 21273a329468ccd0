/*
 * Keeps the user's account and options in memory and carries them to and from the registry. Both
 * classes work alike: the constructor loads, accessors read and change a data struct under the
 * shared recursive lock, and the destructor saves unless told not to. Load and Save touch the
 * registry outside their own locked sections and hold the lock just to copy values in or out. The
 * password is plain in memory and is enciphered on its way to the registry, with a key made from
 * AccountKeyText. After a Reset, cleared_ keeps Save from overwriting the stored account with
 * empty texts.
 */
#include "messenger/core/persist/account_info.h"

#include <cstring>

#include "messenger/core/persist/registry_access.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "platform/autostart.h"
#include "platform/paths.h"
#include "platform/process_value.h"
#include "platform/text.h"
#include "shared/file_util.h"

namespace orvi {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr std::size_t kPasswordBuffer = 512;
// Longer passwords are cut to this many CP949 bytes before they are enciphered.
constexpr std::size_t kMaxPasswordBytes = 511;
// The cipher may write one block past the input.
constexpr std::size_t kCipherSlack = 16;

// A static inside the function is built on first use, so the override can be used whatever the
// order in which other statics are initialised.
ProcessValue<std::string>& KeyTextOverride() {
    static ProcessValue<std::string> text;
    return text;
}

}  // namespace

// Recursive because callers nest: a function passed to CMyInfo::Update may call UserSeq() or an
// option accessor, which takes the same lock again on the same thread.
std::recursive_mutex& AccountLock() {
    static std::recursive_mutex m;
    return m;
}

// Looks at the override first, then the registry, then the default. An empty text counts as not
// set at both of the first two steps.
std::string AccountKeyText() {
    const std::string fixed = KeyTextOverride().Get();
    if (!fixed.empty()) return fixed;
    std::string v = ReadRegString(kRegSettings, kRegAccountKeyTextValue);
    return v.empty() ? std::string(kDefaultAccountKeyText) : v;
}

void SetAccountKeyTextOverride(const std::string& text) { KeyTextOverride().Set(text); }

bool EncipherSavedPassword(const std::string& password, const std::string& keyText, std::string& out) {
    // Emptied first, so that a failed call leaves no earlier text behind in out.
    out.clear();
    // Success with an empty text: Save then goes on and clears the stored password.
    if (password.empty()) return true;
    std::uint8_t key[16];
    PrepareCipherKey(keyText, sizeof key, key);
    // The length limit below counts CP949 bytes, where a Hangul syllable takes two instead of the
    // three of UTF-8: ten syllables are 20 bytes here.
    std::string ansi = Utf8ToCp949(password);
    std::uint8_t buf[kPasswordBuffer + kCipherSlack] = {};
    std::size_t len = std::min(ansi.size(), kMaxPasswordBytes);
    std::memcpy(buf, ansi.data(), len);
    // Enciphers in place. The slack behind the buffer takes the part by which the result may be
    // longer than the input.
    int c = EncryptBlock(key, buf, static_cast<int>(len), buf);
    if (c <= 0) return false;
    out = Base64EncodeText(buf, static_cast<std::size_t>(c));
    return !out.empty();
}

std::string DecipherSavedPassword(const std::string& base64, const std::string& keyText) {
    if (base64.empty()) return {};
    std::uint8_t key[16];
    PrepareCipherKey(keyText, sizeof key, key);
    std::uint8_t buf[kPasswordBuffer + kCipherSlack] = {};
    // Base64 is plain ASCII: its ANSI form is the text itself.
    std::size_t n = Base64Decode(base64, buf, kPasswordBuffer);
    if (n == 0) return {};
    int r = DecryptBlock(key, buf, static_cast<int>(n), buf);
    if (r <= 0) return {};
    // Clears what the enciphered bytes left behind the deciphered ones.
    std::memset(buf + r, 0, sizeof buf - static_cast<std::size_t>(r));
    // The text ends at the first zero byte or after r bytes, whichever comes first: with r = 16
    // and "abc" followed by zeros, three bytes are kept.
    std::string ansi(reinterpret_cast<const char*>(buf), strnlen(reinterpret_cast<const char*>(buf), r));
    return Cp949ToUtf8(ansi);
}

// ---------------------------------------------------------------------------------------
// CMyInfo

CMyInfo::CMyInfo() {
    // Reset raises cleared_ and Load lowers it again, so the order matters: the other way round
    // the loaded account would be emptied and never saved.
    Reset();
    Load();
}

CMyInfo::~CMyInfo() {
    if (saveOnDestroy_) Save();
}

void CMyInfo::SetSaveOnDestroy(bool save) {
    Guard g(AccountLock());
    saveOnDestroy_ = save;
}

void CMyInfo::Reset() {
    Guard g(AccountLock());
    d_.statusLetter = "X";
    d_.companyCode.clear();
    d_.loginId.clear();
    d_.password.clear();
    d_.userSeqText.clear();
    d_.token.clear();
    d_.userSeq = 0;
    d_.deptSeq = 0;
    d_.ownUser.reset();
    d_.ownDept.reset();
    // Set last among the members but under the same lock, so no other thread sees emptied texts
    // that Save would still write.
    cleared_ = true;
}

// Reads and deciphers into locals first, then puts the three texts in place under one lock, so
// that other threads never see half of an account.
void CMyInfo::Load() {
    std::string company = ReadRegString(kRegAccount, "CompanyCode");
    std::string loginId = ReadRegString(kRegAccount, "LoginID");
    std::string enc = ReadRegString(kRegAccount, "LoginPWEnc");
    // The enciphered value wins. The plain LoginPW is used only when LoginPWEnc is empty, and the
    // next successful Save replaces it with the enciphered form.
    std::string password =
        enc.empty() ? ReadRegString(kRegAccount, "LoginPW") : DecipherSavedPassword(enc, AccountKeyText());
    Guard g(AccountLock());
    d_.companyCode = company;
    d_.loginId = loginId;
    d_.password = password;
    cleared_ = false;
}

// Copies the texts under the lock and does the enciphering and the registry writes after releasing
// it, so that the other thread is not held up by them.
void CMyInfo::Save() {
    std::string company, loginId, password;
    {
        Guard g(AccountLock());
        // Emptied by a sign-out and nothing set since: what is stored stays.
        if (cleared_) return;
        company = d_.companyCode;
        loginId = d_.loginId;
        password = d_.password;
    }
    std::string enc;
    bool enciphered = EncipherSavedPassword(password, AccountKeyText(), enc);
    WriteRegString(kRegAccount, "CompanyCode", company);
    WriteRegString(kRegAccount, "LoginID", loginId);
    if (!enciphered) return;  // the saved password stays as it was
    // Has to be emptied even when the new password is empty: Load falls back to LoginPW when
    // LoginPWEnc is empty and would bring the old password back.
    WriteRegString(kRegAccount, "LoginPW", "");
    WriteRegString(kRegAccount, "LoginPWEnc", enc);
}

// The copy is independent of later changes to the members, but the own user and department in it
// are shared pointers to the same objects.
MyInfoData CMyInfo::Snapshot() const {
    Guard g(AccountLock());
    return d_;
}

// Runs fn with the lock held, so a slow fn blocks every other accessor. The three account texts
// are compared before and after, and only a change in one of them lets Save write again: after a
// Reset, an fn that sets just the token leaves the registry protected.
void CMyInfo::Update(const std::function<void(MyInfoData&)>& fn) {
    Guard g(AccountLock());
    const std::string company = d_.companyCode, loginId = d_.loginId, password = d_.password;
    fn(d_);
    if (d_.companyCode != company || d_.loginId != loginId || d_.password != password) cleared_ = false;
}


std::string CMyInfo::StatusLetter() const {
    Guard g(AccountLock());
    return d_.statusLetter;
}
void CMyInfo::SetStatusLetter(const std::string& v) {
    Guard g(AccountLock());
    d_.statusLetter = v;
}
std::shared_ptr<const CUserObj> CMyInfo::OwnUser() const {
    Guard g(AccountLock());
    return d_.ownUser;
}
// Replaces the pointer, not the object: a caller that fetched the earlier user keeps a valid one.
void CMyInfo::SetOwnUser(std::shared_ptr<const CUserObj> v) {
    Guard g(AccountLock());
    d_.ownUser = std::move(v);
}
std::shared_ptr<const CDeptObj> CMyInfo::OwnDept() const {
    Guard g(AccountLock());
    return d_.ownDept;
}
void CMyInfo::SetOwnDept(std::shared_ptr<const CDeptObj> v) {
    Guard g(AccountLock());
    d_.ownDept = std::move(v);
}
std::string CMyInfo::CompanyCode() const {
    Guard g(AccountLock());
    return d_.companyCode;
}
// Lifts the block on saving even if the value is the same as before, unlike Update, which looks
// for a change.
void CMyInfo::SetCompanyCode(const std::string& v) {
    Guard g(AccountLock());
    d_.companyCode = v;
    cleared_ = false;
}
std::string CMyInfo::LoginId() const {
    Guard g(AccountLock());
    return d_.loginId;
}
void CMyInfo::SetLoginId(const std::string& v) {
    Guard g(AccountLock());
    d_.loginId = v;
    cleared_ = false;
}
std::string CMyInfo::Password() const {
    Guard g(AccountLock());
    return d_.password;
}
void CMyInfo::SetPassword(const std::string& v) {
    Guard g(AccountLock());
    d_.password = v;
    cleared_ = false;
}
// One lock for all three, so that a Save or Snapshot on another thread cannot mix the old account
// with the new one.
void CMyInfo::SetCredentials(const std::string& companyCode, const std::string& loginId,
                             const std::string& password) {
    Guard g(AccountLock());
    d_.companyCode = companyCode;
    d_.loginId = loginId;
    d_.password = password;
    cleared_ = false;
}
int CMyInfo::UserSeq() const {
    Guard g(AccountLock());
    return d_.userSeq;
}
std::string CMyInfo::UserSeqText() const {
    Guard g(AccountLock());
    return d_.userSeqText;
}
// Number and text change together under the lock: 42 is stored as 42 and "42".
void CMyInfo::SetUserSeq(int v) {
    Guard g(AccountLock());
    d_.userSeq = v;
    d_.userSeqText = std::to_string(v);
}
std::string CMyInfo::Token() const {
    Guard g(AccountLock());
    return d_.token;
}
// The token is not stored in the registry, so cleared_ stays as it is.
void CMyInfo::SetToken(const std::string& v) {
    Guard g(AccountLock());
    d_.token = v;
}
int CMyInfo::DeptSeq() const {
    Guard g(AccountLock());
    return d_.deptSeq;
}
void CMyInfo::SetDeptSeq(int v) {
    Guard g(AccountLock());
    d_.deptSeq = v;
}
int CMyInfo::PhotoChangeCode() const {
    Guard g(AccountLock());
    return d_.photoChangeCode;
}
void CMyInfo::SetPhotoChangeCode(int v) {
    Guard g(AccountLock());
    d_.photoChangeCode = v;
}
bool CMyInfo::PhotoChangePending() const {
    Guard g(AccountLock());
    return d_.photoChangePending;
}
void CMyInfo::SetPhotoChangePending(bool v) {
    Guard g(AccountLock());
    d_.photoChangePending = v;
}
bool CMyInfo::DeviceChangePending() const {
    Guard g(AccountLock());
    return d_.deviceChangePending;
}
void CMyInfo::SetDeviceChangePending(bool v) {
    Guard g(AccountLock());
    d_.deviceChangePending = v;
}

// ---------------------------------------------------------------------------------------
// COptionInfo

std::string DefaultDownloadFolderName() { return std::string("Quen") + u8" 받은 파일"; }

// The struct's initial values are already in place here, and Load uses them for numbers the
// registry does not have.
COptionInfo::COptionInfo() { Load(); }

COptionInfo::~COptionInfo() {
    // This also brings the autostart entry in line with AutoRun, since Save does both.
    if (saveOnDestroy_) Save();
}

void COptionInfo::SetSaveOnDestroy(bool save) {
    Guard g(AccountLock());
    saveOnDestroy_ = save;
}

namespace {

// The registry holds unsigned 32-bit numbers. The casts in ReadInt and WriteInt undo each other,
// so -1 is written as 4294967295 and read back as -1.
int ReadInt(const char* name, int current) {
    return static_cast<int>(ReadRegDword(kRegSettings, name, static_cast<std::uint32_t>(current)));
}

void WriteInt(const char* name, int v) { WriteRegDword(kRegSettings, name, static_cast<std::uint32_t>(v)); }

}  // namespace

void COptionInfo::Load() {
    OptionData o = Snapshot();
    o.autoRun = ReadInt("AutoRun", o.autoRun);
    o.autoLogin = ReadInt("AutoLogin", o.autoLogin);
    o.hideStart = ReadInt("HideStart", o.hideStart);
    o.topMost = ReadInt("TopMost", o.topMost);
    // The text options are not given their current value as a fallback, unlike the numbers.
    o.fontFace = ReadRegString(kRegSettings, "FontFace");
    o.receiveDevice = ReadRegString(kRegSettings, "ReceiveDevice");
    o.fontSize = ReadInt("FontSize", o.fontSize);
    o.downloadFolder = ReadRegString(kRegSettings, "DownLoadFolder");
    o.autoWay = ReadInt("AutoWay", o.autoWay);
    o.wayMin = ReadInt("WayMin", o.wayMin);
    o.msgPop = ReadInt("MsgPop", o.msgPop);
    o.notiSec = ReadInt("NotiSec", o.notiSec);
    o.fullScreen = ReadInt("FullScreen", o.fullScreen);
    o.alarmSound = ReadInt("AlarmSound", o.alarmSound);
    // A stored size of 9 becomes 12 before it reaches the members.
    if (o.fontSize < 12) o.fontSize = 12;
    if (o.downloadFolder.empty()) o.downloadFolder = GetMyDocumentsSubFolder(DefaultDownloadFolderName());
    Guard g(AccountLock());
    // Only the stored values change; what other threads set meanwhile in the others stays.
    d_.autoRun = o.autoRun;
    d_.autoLogin = o.autoLogin;
    d_.hideStart = o.hideStart;
    d_.topMost = o.topMost;
    d_.fontFace = o.fontFace;
    d_.receiveDevice = o.receiveDevice;
    d_.fontSize = o.fontSize;
    d_.downloadFolder = o.downloadFolder;
    d_.autoWay = o.autoWay;
    d_.wayMin = o.wayMin;
    d_.msgPop = o.msgPop;
    d_.notiSec = o.notiSec;
    d_.fullScreen = o.fullScreen;
    d_.alarmSound = o.alarmSound;
}

void COptionInfo::Save() {
    OptionData o;
    {
        Guard g(AccountLock());
        // SetFontSize takes any number, so the lower limit is applied here, to the live member as
        // well as to the stored value: 8 becomes 12 in both.
        if (d_.fontSize < 12) d_.fontSize = 12;
        o = d_;
    }
    WriteInt("AutoRun", o.autoRun);
    WriteInt("AutoLogin", o.autoLogin);
    WriteInt("HideStart", o.hideStart);
    WriteInt("TopMost", o.topMost);
    WriteRegString(kRegSettings, "FontFace", o.fontFace);
    WriteRegString(kRegSettings, "ReceiveDevice", o.receiveDevice);
    WriteInt("FontSize", o.fontSize);
    WriteRegString(kRegSettings, "DownLoadFolder", o.downloadFolder);
    WriteInt("AutoWay", o.autoWay);
    WriteInt("WayMin", o.wayMin);
    WriteInt("MsgPop", o.msgPop);
    WriteInt("NotiSec", o.notiSec);
    WriteInt("FullScreen", o.fullScreen);
    WriteInt("AlarmSound", o.alarmSound);
    // The per-user automatic start entry follows AutoRun.
    if (o.autoRun != 0)
        SetAutostart(kMessengerProgram, PathJoin(ProgramDir(), kMessengerProgram));
    else
        RemoveAutostart(kMessengerProgram);
}

OptionData COptionInfo::Snapshot() const {
    Guard g(AccountLock());
    return d_;
}

// Changes made by fn stay in memory until the next Save, and values are taken as given, without a
// range check.
void COptionInfo::Update(const std::function<void(OptionData&)>& fn) {
    Guard g(AccountLock());
    fn(d_);
}

// Makes a getter and a setter that each take the lock for one access. A change that depends on the
// current value needs Update or AccountLock() around both steps, or another thread's write in
// between is lost.
#define ORVI_OPTION(Type, Get, Set, member) \
    Type COptionInfo::Get() const {         \
        Guard g(AccountLock());             \
        return d_.member;                   \
    }                                       \
    void COptionInfo::Set(Type v) {         \
        Guard g(AccountLock());             \
        d_.member = v;                      \
    }

ORVI_OPTION(int, Popup, SetPopup, popup)
ORVI_OPTION(int, AutoRun, SetAutoRun, autoRun)
ORVI_OPTION(int, AutoLogin, SetAutoLogin, autoLogin)
ORVI_OPTION(int, HideStart, SetHideStart, hideStart)
ORVI_OPTION(int, TopMost, SetTopMost, topMost)
ORVI_OPTION(int, FontSize, SetFontSize, fontSize)
ORVI_OPTION(int, AutoWay, SetAutoWay, autoWay)
ORVI_OPTION(int, WayMin, SetWayMin, wayMin)
ORVI_OPTION(int, MsgPop, SetMsgPop, msgPop)
ORVI_OPTION(int, NotiSec, SetNotiSec, notiSec)
ORVI_OPTION(int, FullScreen, SetFullScreen, fullScreen)
ORVI_OPTION(int, AlarmSound, SetAlarmSound, alarmSound)
ORVI_OPTION(int, AutoAwayActive, SetAutoAwayActive, autoAwayActive)

#undef ORVI_OPTION

std::string COptionInfo::FontFace() const {
    Guard g(AccountLock());
    return d_.fontFace;
}
void COptionInfo::SetFontFace(const std::string& v) {
    Guard g(AccountLock());
    d_.fontFace = v;
}
std::string COptionInfo::ReceiveDevice() const {
    Guard g(AccountLock());
    return d_.receiveDevice;
}
void COptionInfo::SetReceiveDevice(const std::string& v) {
    Guard g(AccountLock());
    d_.receiveDevice = v;
}
std::string COptionInfo::DownloadFolder() const {
    Guard g(AccountLock());
    return d_.downloadFolder;
}
void COptionInfo::SetDownloadFolder(const std::string& v) {
    Guard g(AccountLock());
    d_.downloadFolder = v;
}
std::string COptionInfo::CallSetting(int i) const {
    // Settings are numbered from 1 and the array from 0, so 1 reads element 0 and 7 reads element
    // 6.
    if (i < 1 || i > 7) return {};
    Guard g(AccountLock());
    return d_.callSetting[static_cast<std::size_t>(i - 1)];
}
void COptionInfo::SetCallSetting(int i, const std::string& v) {
    // A number outside 1 to 7 is ignored without a sign to the caller, and nothing is changed.
    if (i < 1 || i > 7) return;
    Guard g(AccountLock());
    d_.callSetting[static_cast<std::size_t>(i - 1)] = v;
}

}  // namespace orvi
