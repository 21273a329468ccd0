#pragma once
// What the messenger remembers about its user: the signed-in account (CMyInfo) and the
// user's options (COptionInfo), both members of the application object. They load
// themselves from the registry when built and save themselves when destroyed.
//
// The UI thread and the socket thread both read and write them: every member goes
// through an accessor that holds the one account lock (AccountLock()), which the
// account and the options share. Hold the lock yourself (std::lock_guard on
// AccountLock()) to read or change several members as one step; it is re-entrant.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace orvi {

class CUserObj;
class CDeptObj;
class COrgManger;

// The lock of the account and the options.
std::recursive_mutex& AccountLock();

// The text the saved password's key is made from: a setting of the program,
// "Software\Varto\Orvi\Settings" value "AccountKeyText" when set there, else the default.
// Saved passwords can only be read back with the text they were saved with.
inline constexpr const char* kDefaultAccountKeyText = "vorelquy";
inline constexpr const char* kRegAccountKeyTextValue = "AccountKeyText";
std::string AccountKeyText();
// Overrides the setting for this process (empty: back to the setting).
void SetAccountKeyTextOverride(const std::string& text);

// Enciphers a password into the saved form (Base64 of the enciphered CP949 bytes) and
// back. EncipherSavedPassword returns false when the cipher fails (nothing to store);
// an empty password gives an empty text. DecipherSavedPassword returns an empty text
// for anything that does not decipher.
bool EncipherSavedPassword(const std::string& password, const std::string& keyText, std::string& out);
std::string DecipherSavedPassword(const std::string& base64, const std::string& keyText);

// Everything CMyInfo holds, as one copy.
struct MyInfoData {
    std::string statusLetter = "X";
    std::shared_ptr<const CUserObj> ownUser;  // null until found in the organisation store
    std::shared_ptr<const CDeptObj> ownDept;  // null until found in the organisation store
    std::string companyCode;
    std::string loginId;
    std::string password;  // plain, in memory only
    int userSeq = 0;
    std::string userSeqText;
    std::string token;
    int deptSeq = 0;
    int photoChangeCode = 0;  // 88 ('X'): the photo cannot be changed
    bool photoChangePending = false;
    bool deviceChangePending = false;
};

class CMyInfo {
public:
    // Reset, then Load.
    CMyInfo();
    // Saves (unless SetSaveOnDestroy(false)).
    virtual ~CMyInfo();
    CMyInfo(const CMyInfo&) = delete;
    CMyInfo& operator=(const CMyInfo&) = delete;

    // Status "X"; company code, login ID, password and both sequence texts emptied, both
    // sequences 0, own user and department dropped. The photo-change code and the two
    // pending flags stay. The registry is not touched, and a Save (the one at the end
    // included) leaves it alone until an account text is set again: a sign-out forgets the
    // account in memory only.
    void Reset();
    // Company code, login ID and password from "Software\Varto\Orvi\Account".
    void Load();
    // Writes "CompanyCode", "LoginID", an empty "LoginPW", then "LoginPWEnc". When the
    // password cannot be enciphered, the saved password values are left as they were.
    // Nothing is written after a Reset until an account text is set again.
    void Save();
    // Copies the own user and the own department from the organisation store when found.
    void RefreshFromStores(const COrgManger& org);
    void SetSaveOnDestroy(bool save);

    MyInfoData Snapshot() const;
    // Runs fn on the members under the lock.
    void Update(const std::function<void(MyInfoData&)>& fn);

    std::string StatusLetter() const;
    void SetStatusLetter(const std::string& v);
    std::shared_ptr<const CUserObj> OwnUser() const;
    void SetOwnUser(std::shared_ptr<const CUserObj> v);
    std::shared_ptr<const CDeptObj> OwnDept() const;
    void SetOwnDept(std::shared_ptr<const CDeptObj> v);
    std::string CompanyCode() const;
    void SetCompanyCode(const std::string& v);
    std::string LoginId() const;
    void SetLoginId(const std::string& v);
    std::string Password() const;
    void SetPassword(const std::string& v);
    // Company code, login ID and password together (the login dialog).
    void SetCredentials(const std::string& companyCode, const std::string& loginId, const std::string& password);
    int UserSeq() const;
    std::string UserSeqText() const;
    // Sets the sequence and its "%d" text.
    void SetUserSeq(int v);
    std::string Token() const;
    void SetToken(const std::string& v);
    int DeptSeq() const;
    void SetDeptSeq(int v);
    int PhotoChangeCode() const;
    void SetPhotoChangeCode(int v);
    bool PhotoChangePending() const;
    void SetPhotoChangePending(bool v);
    bool DeviceChangePending() const;
    void SetDeviceChangePending(bool v);

private:
    MyInfoData d_;
    bool saveOnDestroy_ = true;
    // Reset and no account text set since: Save leaves the registry alone.
    bool cleared_ = false;
};

// Everything COptionInfo holds, with its defaults.
struct OptionData {
    int popup = 1;  // not stored: show the message pop-up; 1 on every run
    int autoRun = 1;
    int autoLogin = 0;
    int hideStart = 0;
    int topMost = 0;
    std::string fontFace;
    std::string receiveDevice;  // "L" or "H"
    int fontSize = 12;          // never below 12
    std::string downloadFolder;
    int autoWay = 1;
    int wayMin = 10;
    int msgPop = 1;
    int notiSec = 5;
    int fullScreen = 1;
    int alarmSound = 1;
    int autoAwayActive = 0;                 // not stored
    std::array<std::string, 7> callSetting;  // not stored: the server's call settings 1 to 7
};

// The name of the default download folder under the documents folder ("Quen 받은 파일").
std::string DefaultDownloadFolderName();

class COptionInfo {
public:
    // Defaults, then Load.
    COptionInfo();
    // Saves (unless SetSaveOnDestroy(false)).
    virtual ~COptionInfo();
    COptionInfo(const COptionInfo&) = delete;
    COptionInfo& operator=(const COptionInfo&) = delete;

    // The stored values from "Software\Varto\Orvi\Settings", the current values serving as
    // defaults; FontSize raised to 12; an empty DownLoadFolder becomes the documents
    // sub-folder DefaultDownloadFolderName(), created when missing.
    void Load();
    // Writes every stored value, then sets or removes the autostart entry by AutoRun.
    void Save();
    void SetSaveOnDestroy(bool save);

    OptionData Snapshot() const;
    void Update(const std::function<void(OptionData&)>& fn);

    int Popup() const;
    void SetPopup(int v);
    int AutoRun() const;
    void SetAutoRun(int v);
    int AutoLogin() const;
    void SetAutoLogin(int v);
    int HideStart() const;
    void SetHideStart(int v);
    int TopMost() const;
    void SetTopMost(int v);
    std::string FontFace() const;
    void SetFontFace(const std::string& v);
    std::string ReceiveDevice() const;
    void SetReceiveDevice(const std::string& v);
    int FontSize() const;
    void SetFontSize(int v);
    std::string DownloadFolder() const;
    void SetDownloadFolder(const std::string& v);
    int AutoWay() const;
    void SetAutoWay(int v);
    int WayMin() const;
    void SetWayMin(int v);
    int MsgPop() const;
    void SetMsgPop(int v);
    int NotiSec() const;
    void SetNotiSec(int v);
    int FullScreen() const;
    void SetFullScreen(int v);
    int AlarmSound() const;
    void SetAlarmSound(int v);
    int AutoAwayActive() const;
    void SetAutoAwayActive(int v);
    // Call-setting text i, 1 to 7 (empty for any other i).
    std::string CallSetting(int i) const;
    void SetCallSetting(int i, const std::string& v);

private:
    OptionData d_;
    bool saveOnDestroy_ = true;
};

}  // namespace orvi
