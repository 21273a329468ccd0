/*
 * Looks a code up in a small fixed table and returns its Korean text, or one fixed fallback text.
 */
#include "messenger/windows/system_error_text.h"

namespace orvi {

std::string GetSystemErrorText(std::uint32_t code) {
    struct Row {
        std::uint32_t code;
        const char* text;
    };
    // Texts in the table end in a line break but the fallback does not, so callers must not count
    // on one.
    static const Row kTable[] = {
        {0, "작업을 완료했습니다.\r\n"},
        {2, "지정된 파일을 찾을 수 없습니다.\r\n"},
        {3, "지정된 경로를 찾을 수 없습니다.\r\n"},
        {5, "액세스가 거부되었습니다.\r\n"},
        {8, "이 명령을 처리할 메모리가 부족합니다.\r\n"},
        {87, "매개 변수가 틀립니다.\r\n"},
        {DISP_E_UNKNOWNNAME, "알 수 없는 이름입니다.\r\n"},
        {DISP_E_EXCEPTION, "예외가 발생했습니다.\r\n"},
        {0x80020005u, "형식이 일치하지 않습니다.\r\n"},
        {0x8002000Eu, "매개 변수의 개수가 잘못되었습니다.\r\n"},
        {E_NOINTERFACE_CODE, "지원되지 않는 인터페이스입니다.\r\n"},
        {E_FAIL_CODE, "지정되지 않은 오류입니다.\r\n"},
    };
    for (const Row& r : kTable)
        if (r.code == code) return r.text;
    return "FormatMessage Netive Error";
}

}  // namespace orvi
