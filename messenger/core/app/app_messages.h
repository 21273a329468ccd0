#pragma once
// Private window messages, command ids, timer ids and the fixed texts of the
// messenger's start-up and sign-in.

#include "platform/winmsg.h"

namespace orvi {

// The messenger's notice to a window; wParam the kind (below), lParam per kind.
inline constexpr unsigned WM_APP_NOTICE = WM_USER + 1012;  // 2036
inline constexpr int NOTICE_COMPANY_LIST = 1;    // to the login dialog: the company list is loaded
inline constexpr int NOTICE_PACKET = 2;          // to the main window: a lent packet (lParam)
inline constexpr int NOTICE_BROWSER_KEY = 3;
inline constexpr int NOTICE_WORKER_DONE = 4;
inline constexpr int NOTICE_IMAGE_READY = 5;
inline constexpr int NOTICE_UPLOAD_PROGRESS = 6;
inline constexpr int NOTICE_DOWNLOAD_PROGRESS = 7;
inline constexpr int NOTICE_CONTINUE_LOGIN = 8;  // to the login dialog: continue the pending login
inline constexpr int NOTICE_LOGIN_REFUSED = 9;   // to the login dialog

// Messages of the sign-in controller.
inline constexpr unsigned WM_TRAYICON = WM_USER + 50;          // 1074
inline constexpr unsigned WM_TRAY_MENU = WM_USER + 51;         // 1075
inline constexpr unsigned WM_START_SESSION = WM_USER + 1010;   // 2034
inline constexpr unsigned WM_SHOW_LOGIN = WM_USER + 1011;      // 2035
inline constexpr unsigned WM_SESSION_READY = WM_USER + 1014;   // 2038
inline constexpr unsigned WM_CONN_STATUS = WM_USER + 1015;     // 2039, wParam the status code
inline constexpr unsigned WM_COMPANY_READY = WM_USER + 1024;   // 2048
inline constexpr unsigned WM_DOWNLOAD_FAILED = WM_USER + 1025;  // 2049
inline constexpr unsigned WM_RETRY_START = WM_USER + 1026;     // 2050

// Connection status codes (WM_CONN_STATUS wParam).
inline constexpr int CONN_NETWORK = 1;
inline constexpr int CONN_CONNECTING = 2;
inline constexpr int CONN_LOGGING_IN = 3;
inline constexpr int CONN_FETCHING = 4;
inline constexpr int CONN_ONLINE = 5;
inline constexpr int CONN_OFFLINE = 6;
inline constexpr int CONN_NETWORK_RETRY = 7;
inline constexpr int CONN_SERVER_FAILED = 8;
inline constexpr int CONN_LOGIN_FAILED = 9;

// Commands of the tray menu and the controller.
inline constexpr int ID_TRAY_OPEN = 32804;
inline constexpr int ID_TRAY_OPTIONS = 32779;
inline constexpr int ID_TRAY_TOPMOST = 32780;
inline constexpr int ID_TRAY_HOME = 32781;
inline constexpr int ID_TRAY_ABOUT = 16;
inline constexpr int ID_TRAY_LOGOUT = 32783;
inline constexpr int ID_TRAY_EXIT = 32784;
inline constexpr int ID_STATUS_ONLINE = 32793;
inline constexpr int ID_STATUS_AWAY = 32794;
// The login dialog's close button (CloseAndQuit posts it).
inline constexpr int ID_LOGIN_CLOSE = 1006;

// The controller's retry timer after a failed version check.
inline constexpr int TIMER_RETRY_START = 4200;
inline constexpr int kRetryStartMs = 10000;

// Window class and titles the other programs look for.
inline constexpr const char* kControllerTitle = "ORVI_MESSENGER_CLIENT";
inline constexpr const char* kControllerClass = "ORVIMessagerCtl";
inline constexpr const char* kMainWindowClass = "ORVIMessager";
inline constexpr const char* kMainWindowTitle = "Quen";
inline constexpr const char* kSoftphoneWindow = "ORVIVoice";
// The single-instance name.
inline constexpr const char* kInstanceName = "ORVI_MESSENGER_CLIENT";

// The program's version text and its application title.
inline constexpr const char* kProgramVersion = "1.0.2.1";
inline constexpr const char* kAppTitle = "ORVI";
inline constexpr const char* kSiteCaption = "Quen";
inline constexpr const char* kCompanyGroupCode = "Quen";
inline constexpr const char* kDeviceLabel = "PHONE ";

// Tray tips.
const char* StatusTipText(int code);  // "" for codes without a text
inline constexpr const char* kFirstTrayTip = "Orvi서버에 접속을 시도합니다.";

}  // namespace orvi
