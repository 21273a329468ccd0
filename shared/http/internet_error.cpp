/*
 * Looks up the Korean message for an internet error number in a single switch that keeps no state.
 */
#include "shared/http/internet_error.h"

namespace orvi::http {

std::string InternetErrorText(unsigned number) {
    switch (number) {
        case kErrorTimeout: return "작업 시간을 초과했습니다";
        // InternetError does not ask for this text; for 12004 it shows libcurl's description.
        case kErrorInternal: return "내부 오류가 발생했습니다";
        case kErrorUnrecognizedScheme: return "URL이 인식할 수 없는 프로토콜을 사용합니다";
        case kErrorNameNotResolved: return "서버 이름 또는 주소를 확인할 수 없습니다";
        case kErrorCannotConnect: return "서버에 연결할 수 없습니다";
        case kErrorConnectionAborted: return "서버와의 연결이 비정상적으로 종료되었습니다";
        case kErrorConnectionReset: return "서버와의 연결이 재설정되었습니다";
        case kErrorRedirectFailed: return "리디렉션 요청이 실패했습니다";
        case kErrorSecureChannel: return "보안 채널 지원에서 오류가 발생했습니다";
        // InternetError takes an empty text as the sign to use libcurl's words.
        default: return std::string();
    }
}

}  // namespace orvi::http
