/*
 * Maps each CONN_ status code to its Korean tray text through one switch; an unknown code, such as
 * 0, gives "", so the caller gets a valid string and not null.
 */
#include "messenger/core/app/app_messages.h"

namespace orvi {

const char* StatusTipText(int code) {
    switch (code) {
        case CONN_NETWORK: return "네트워크 연결을 시도합니다.";
        case CONN_CONNECTING: return "Orvi서버에 연결을 시도합니다.";
        case CONN_LOGGING_IN: return "로그인을 시도합니다.";
        case CONN_FETCHING: return "정보를 가져오고 있습니다.";
        case CONN_ONLINE: return "온라인";
        case CONN_OFFLINE: return "오프라인";
        case CONN_NETWORK_RETRY: return "네트워크 연결실패 : 10초후에 다시 시도합니다.";
        case CONN_SERVER_FAILED: return "Orvi서버 연결실패 : 잠시후 다시 시도합니다.";
        case CONN_LOGIN_FAILED: return "로그인실패";
        default: return "";
    }
}

}  // namespace orvi
