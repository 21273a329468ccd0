#pragma once
// The updater's own texts (UTF-8). The caption of every box is kAppTitle.

namespace orvi::updater {

inline constexpr const char* kAppTitle = "메신저 업그레이드";
inline constexpr const char* kDialogCaption = "메신저 업데이트";

inline constexpr const char* kTextNoArguments = "업데이트 실행 정보가 없습니다";
inline constexpr const char* kTextEmptyUrl = "업데이트 실행 정보 오류가 발견되었습니다 (1)";
inline constexpr const char* kTextCannotClose = "실행중인 프로그램을 종료할 수 없습니다";
inline constexpr const char* kTextUpgradeFailed = "프로그램 업그레이드 실패";
inline constexpr const char* kTextNoThread = "Can not Create Thread..";
inline constexpr const char* kTextNoConnection = "업로딩 서버에 연결을 실패했습니다";
inline constexpr const char* kTextNoRequest = "HTTP 파일 생성 실패";
inline constexpr const char* kTextUnknownException = "예외상황 발생";

// Descriptions of our own errors (the wording of raised errors is ours to choose).
inline constexpr const char* kTextSizeMismatch = "다운로드한 파일의 크기가 올바르지 않습니다";
inline constexpr const char* kTextBadSignature = "업데이트 파일의 서명이 올바르지 않습니다";
inline constexpr const char* kTextBadSigningKey = "업데이트 서명 키 설정이 올바르지 않습니다";
inline constexpr const char* kTextRefusedEntry = "업데이트 파일에 허용되지 않는 항목이 있습니다";
inline constexpr const char* kTextNoRoom = "업데이트 파일을 풀 공간이 부족합니다";
inline constexpr const char* kTextCancelled = "작업이 취소되었습니다";

}  // namespace orvi::updater
