/*
 * Holds the fixed texts that the updater shows or puts into failure descriptions. Some are
 * complete messages, some are prefixes to which the raising code adds a name or a system error,
 * and some are printf-style formats for an HTTP status. They are plain char pointers, so code that
 * appends to one must make a std::string of it first, as the archive code does.
 */
#pragma once
// The updater's own texts (UTF-8). The caption of every box is kAppTitle.

namespace orvi::updater {

inline constexpr const char* kAppTitle = "메신저 업그레이드";
inline constexpr const char* kDialogCaption = "메신저 업데이트";

inline constexpr const char* kTextNoArguments = "업데이트 실행 정보가 없습니다";
inline constexpr const char* kTextEmptyUrl = "업데이트 실행 정보 오류가 발견되었습니다 (1)";
// Shown once the window has survived kCloseAttempts rounds of asking and ending by name.
inline constexpr const char* kTextCannotClose = "실행중인 프로그램을 종료할 수 없습니다";
// Shown after any failed update, so with the headless runner it follows the box that gives the
// reason; after a cancel it appears alone.
inline constexpr const char* kTextUpgradeFailed = "프로그램 업그레이드 실패";
inline constexpr const char* kTextNoThread = "Can not Create Thread..";
inline constexpr const char* kTextNoConnection = "업로딩 서버에 연결을 실패했습니다";
inline constexpr const char* kTextNoRequest = "HTTP 파일 생성 실패";
inline constexpr const char* kTextUnknownException = "예외상황 발생";

// Descriptions of our own errors (the wording of raised errors is ours to choose).
inline constexpr const char* kTextSizeMismatch = "다운로드한 파일의 크기가 올바르지 않습니다";
// Covers both a signature body that does not decode to 64 bytes and a signature that does not
// match the package.
inline constexpr const char* kTextBadSignature = "업데이트 파일의 서명이 올바르지 않습니다";
inline constexpr const char* kTextBadSigningKey = "업데이트 서명 키 설정이 올바르지 않습니다";
inline constexpr const char* kTextRefusedEntry = "업데이트 파일에 허용되지 않는 항목이 있습니다";
inline constexpr const char* kTextNoRoom = "업데이트 파일을 풀 공간이 부족합니다";
// Used without a suffix when the stop check ends an extraction.
inline constexpr const char* kTextCancelled = "작업이 취소되었습니다";

// Files and folders (followed by ": <path> (<system error>)").
inline constexpr const char* kTextCannotCreateFile = "파일을 만들 수 없습니다";
// During extraction the part after the colon is the entry's name in the archive.
inline constexpr const char* kTextCannotWriteFile = "파일에 쓸 수 없습니다";
inline constexpr const char* kTextCannotReplaceFile = "파일을 바꿀 수 없습니다";
inline constexpr const char* kTextCannotCreateFolder = "폴더를 만들 수 없습니다";
inline constexpr const char* kTextCannotReplaceFolder = "폴더를 파일로 바꿀 수 없습니다";
inline constexpr const char* kTextNoProgramFolder = "프로그램 폴더를 찾을 수 없습니다";
inline constexpr const char* kTextFileAndFolderSameName = "같은 이름의 파일과 폴더가 있습니다";

// The package archive (followed by ": <name>").
inline constexpr const char* kTextZipDamaged = "압축 파일이 손상되었습니다";
inline constexpr const char* kTextZipCannotOpen = "압축 파일을 열 수 없습니다";
inline constexpr const char* kTextZipCannotReadEntry = "압축 파일의 항목을 읽을 수 없습니다";
// Raised when the walk over the entries ends with an error or finds a different number than the
// archive declares.
inline constexpr const char* kTextZipBadDirectory = "압축 파일의 목록이 손상되었습니다";
// Also raised for an entry index beyond the list.
inline constexpr const char* kTextZipNotOpen = "압축 파일이 열려 있지 않습니다";
inline constexpr const char* kTextZipEncrypted = "암호화된 항목은 풀 수 없습니다";
inline constexpr const char* kTextZipUnsupportedMethod = "지원되지 않는 압축 방식입니다";

// A reply whose status is not 200 (the formats take the status).
inline constexpr const char* kTextStatusRedirect = "HTTP Information Return\n(Error Code:%d)";
// The texts for 400, 404 and 405 contain their number and take no argument; the formats with %d
// need exactly one int.
inline constexpr const char* kTextStatus400 = "해석되지 않는 요청 수행\n(HTTP 오류 400)";
inline constexpr const char* kTextStatus404 = "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)";
inline constexpr const char* kTextStatus405 = "서버에서 지원되지 않는 요청 시도\n(HTTP 오류 405)";
inline constexpr const char* kTextStatusRequest = "HTTP Request 에러 발생\n(HTTP 오류 %d)";
inline constexpr const char* kTextStatusServer = "HTTP 서버 에러 발생\n(HTTP 오류 %d)";
inline constexpr const char* kTextStatusOther = "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 %d)";

}  // namespace orvi::updater
